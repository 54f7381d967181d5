/*
 * Sends command frames and raw data to the instrument through the assigned port and matches
 * answers to their senders. A frame is built, written under the exchange lock and reported to the
 * protocol event; raw writes take the same lock but are reported to the command event. Senders
 * that want an answer put a receiver on the instrument's dispatcher first and wait on it once the
 * write has returned. A port has to be set before connecting or writing. FLock guards the stored
 * references and is held only for short copies, whereas FExchangeLock is held for the whole write.
 */
#include "instrument/carousel/impTNInstrument.h"

#include "instrument/carousel/impTNProtocolDispatch.h"
#include "platform/core/MainLoop.h"

#include <chrono>
#include <thread>

namespace TNModel {

using DeviceModel::IIOPort;
using DeviceModel::IIOPortCommand;
using DeviceModel::IIOPortWriteStrategy;
using Rtl::Intf;

// The builder is assigned only here, which is why it is read elsewhere without FLock.
TTNCommandEnvironment::TTNCommandEnvironment(ITNInstrument* aInstrument) : FInstrument(aInstrument) {
    FCommandBuilder = Intf<ITNCommandBuilder>(static_cast<ITNCommandBuilder*>(Rtl::New<TTNCommandBuilder>()));
}

Intf<ITNInstrument> TTNCommandEnvironment::GetInstrument() {
    std::lock_guard<std::mutex> lock(FLock);
    return FInstrument;
}

Intf<IIOPort> TTNCommandEnvironment::GetIOPort() {
    std::lock_guard<std::mutex> lock(FLock);
    return FIOPort;
}

// Only stores the port; the frame reader is installed by IOPortConnecting. Disconnecting
// uninstalls from the port stored at that moment, so disconnect before storing a different port or
// none.
void TTNCommandEnvironment::SetIOPort(IIOPort* value) {
    std::lock_guard<std::mutex> lock(FLock);
    FIOPort = value;
}

TTNCommandSendEvent TTNCommandEnvironment::GetOnCommandSend() {
    std::lock_guard<std::mutex> lock(FLock);
    return FOnCommandSend;
}

TTNProtocolSendEvent TTNCommandEnvironment::GetOnProtocolSend() {
    std::lock_guard<std::mutex> lock(FLock);
    return FOnProtocolSend;
}

void TTNCommandEnvironment::SetOnCommandSend(TTNCommandSendEvent value) {
    std::lock_guard<std::mutex> lock(FLock);
    FOnCommandSend = value;
}

void TTNCommandEnvironment::SetOnProtocolSend(TTNProtocolSendEvent value) {
    std::lock_guard<std::mutex> lock(FLock);
    FOnProtocolSend = value;
}

// The pointer is not counted, so nothing else empties it when the instrument goes away. Afterwards
// sends that wait for an answer fail with an assertion, while plain frames are still written,
// without the processor switch.
void TTNCommandEnvironment::ClearInstrumentProperties() {
    std::lock_guard<std::mutex> lock(FLock);
    FInstrument = nullptr;
}

Intf<ITNProtocolMsgHandler> TTNCommandEnvironment::GetProtocolMsgHandler() {
    std::lock_guard<std::mutex> lock(FLock);
    return FProtocolMsgHandler;
}

// The caller holds the exchange for as long as it keeps the returned lock. The mutex is recursive,
// so a thread already inside an exchange can enter again without blocking itself.
std::unique_lock<std::recursive_mutex> TTNCommandEnvironment::LockExchange() {
    std::unique_lock<std::recursive_mutex> lock(FExchangeLock, std::defer_lock);
    if (!Core::isMainThread()) {
        lock.lock();
        return lock;
    }
    // Contended on the main thread: keep serving the main loop until the exchange of another thread is done.
    while (!lock.try_lock()) {
        // Runs while the lock is not held, so a handler called from here can itself write, and
        // then goes ahead of the waiting caller.
        Core::processPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return lock;
}

// The returned reference is the caller's own, so a write under way keeps its port even if
// SetIOPort stores another one meanwhile.
Intf<IIOPort> TTNCommandEnvironment::RequirePort() {
    Intf<IIOPort> port = GetIOPort();
    if (!port) throw Rtl::EAssertionFailed("IOPort not assigned!!!");
    return port;
}

// The event is copied under FLock and called after its release, so a handler may call the getters
// and setters here without deadlocking on the non-recursive mutex.
void TTNCommandEnvironment::FireCommandSend(IIOPortCommand* aCommand) {
    if (auto event = GetOnCommandSend()) event(aCommand);
}

// ---- Connecting

void TTNCommandEnvironment::IOPortConnecting(ITNInstrument* aInstrument) {
    ITNInstrument* instrument = aInstrument ? aInstrument : GetInstrument().get();
    auto handler = Rtl::As<ITNProtocolMsgHandler>(DeviceModel::IOPortFactory->CreateMessageHandler(MH_TN_PROTOCOL));
    {
        std::lock_guard<std::mutex> lock(FLock);
        FProtocolMsgHandler = handler;
    }
    // Error handler and dispatcher are attached before the reader is installed on the port, so the
    // first frame read already finds both.
    if (instrument) {
        if (auto impl = Rtl::Supports<ITNInstrumentImpl>(instrument)) impl->ProvideErrorHandler(handler.get());
        if (auto dispatch = Rtl::Supports<IProtocolHandler>(instrument->GetProtocolDispatch()))
            handler->AddProtocolHandler(dispatch.get());
    }
    RequirePort()->InstallMessageHandler(handler.get());
}

void TTNCommandEnvironment::IOPortDisconnecting(ITNInstrument* aInstrument) {
    Intf<ITNProtocolMsgHandler> handler = GetProtocolMsgHandler();
    // Without a stored reader there is nothing to undo, so a repeated disconnect does nothing.
    if (!handler) return;
    // The reader leaves the port before it loses its dispatcher, the reverse of connecting. A
    // missing port is tolerated here, unlike when connecting.
    if (Intf<IIOPort> port = GetIOPort()) port->UninstallMessageHandler(handler.get());
    ITNInstrument* instrument = aInstrument ? aInstrument : GetInstrument().get();
    if (instrument)
        if (auto dispatch = Rtl::Supports<IProtocolHandler>(instrument->GetProtocolDispatch()))
            handler->RemoveProtocolHandler(dispatch.get());
    // Taken only now because GetIOPort and GetInstrument lock the same mutex, which a thread
    // cannot take twice.
    std::lock_guard<std::mutex> lock(FLock);
    FProtocolMsgHandler = nullptr;
}

void TTNCommandEnvironment::WaitForIdle() {
    if (Intf<ITNProtocolMsgHandler> handler = GetProtocolMsgHandler()) handler->WaitForIdle();
}

// ---- Frames

Intf<ITNSendProtocol> TTNCommandEnvironment::CreateSendProtocol(std::uint8_t aAddress, std::uint8_t aCommand) {
    return FCommandBuilder->CreateSendProtocol(aAddress, aCommand, TByteList());
}

Intf<ITNSendProtocol> TTNCommandEnvironment::BuildProtocol(std::uint8_t aAddress, std::uint8_t aCommand,
                                                           const TByteList& aData, bool aAddOffset) {
    auto frame = CreateSendProtocol(aAddress, aCommand);
    if (!aData.empty()) {
        // The offset is applied to a copy, so the caller's bytes stay unchanged.
        TByteList data = aData;
        if (aAddOffset)
            for (auto& b : data) {
                // The offset keeps STX and ETX out of the data; a byte above 223 would wrap round to them.
                if (b > 223) throw Rtl::ERangeError("Range check error");
                // For example 2 becomes 34 and 223 becomes 255, the highest value that fits; 226
                // would wrap round to 2, which is STX.
                b = std::uint8_t(b + 32);
            }
        frame->GetProtocolData()->Add(data.data(), int(data.size()));
    }
    return frame;
}

void TTNCommandEnvironment::Write(ITNSendProtocol* aProtocol, IIOPortWriteStrategy* aStrategy) {
    Intf<IIOPort> port = RequirePort();
    {
        // Covers the switch and the write together. Frames for other addresses, or sent without an
        // instrument or a PIC, are written with no switch.
        auto exchange = LockExchange();
        const std::uint8_t address = aProtocol->GetAddress();
        if (address == ProcAddresses[ptSTEP] || address == ProcAddresses[ptTEMP])
            if (Intf<ITNInstrument> instrument = GetInstrument())
                if (Intf<ITNPicProcessor> pic = instrument->GetPic()) {
                    if (address == ProcAddresses[ptSTEP])
                        pic->EnableStep(0);
                    else
                        pic->EnableTemp(0);
                }
        port->Write(static_cast<IIOPortCommand*>(aProtocol), aStrategy);
    }
    // Reached only if the write did not throw, and after the exchange is released, so a slow
    // handler does not hold up other senders.
    if (auto event = GetOnProtocolSend()) event(aProtocol);
}

void TTNCommandEnvironment::SendProtocol(ITNSendProtocol* aProtocol, std::int32_t aReadTimeout) {
    // Each send gets a strategy of its own, so concurrent senders cannot change each other's read
    // time-out.
    auto strategy =
        Rtl::As<DeviceModel::IUntilACKStrategy>(RequirePort()->CreateWriteStrategy("UntilAcknowledged", 1000));
    strategy->SetRetries(3);
    strategy->SetReadTimeout(aReadTimeout);
    strategy->SetWriteAttempts(3);
    Write(aProtocol, strategy.get());
}

void TTNCommandEnvironment::SendProtocol(std::uint8_t aAddress, std::uint8_t aCommand, const TByteList& aData,
                                         bool aAddOffset) {
    auto frame = BuildProtocol(aAddress, aCommand, aData, aAddOffset);
    SendProtocol(frame.get(), 200);
}

Intf<ITNReturnProtocol> TTNCommandEnvironment::SendProtocol(ITNSendProtocol* aProtocol, const TByteList& aCommands,
                                                            std::int32_t aTimeout, std::int32_t aReadTimeout,
                                                            bool aRelayErrors) {
    // Both checks come before the receiver is created, so a failure here leaves nothing to
    // destroy. A time-out of 0 is accepted.
    if (aTimeout < 0) throw Rtl::ERangeError("Range check error");
    Intf<ITNInstrument> instrument = GetInstrument();
    if (!instrument) throw Rtl::EAssertionFailed("The command environment has no instrument to wait for answers");
    Intf<ITNProtocolDispatch> dispatch = instrument->GetProtocolDispatch();
    // Registered before anything is written: an answer cannot be missed.
    TProtocolReceiver* receiver = dispatch->CreateReceiver("CmdEnv", aTimeout, aCommands, aRelayErrors);
    // The receiver is a plain pointer that has to be handed back on each way out, including a
    // failed write or a time-out. It is destroyed by pointer, since concurrent senders all use the
    // same name.
    try {
        SendProtocol(aProtocol, aReadTimeout);
        Intf<ITNReturnProtocol> answer = receiver->WaitForNextProtocol();
        dispatch->DestroyReceiver(receiver);
        return answer;
    } catch (...) {
        dispatch->DestroyReceiver(receiver);
        throw;
    }
}

Intf<ITNReturnProtocol> TTNCommandEnvironment::SendProtocol(std::uint8_t aAddress, std::uint8_t aCommand,
                                                            const TByteList& aData, bool aAddOffset,
                                                            const TByteList& aCommands, std::int32_t aTimeout,
                                                            std::int32_t aReadTimeout, bool aRelayErrors) {
    auto frame = BuildProtocol(aAddress, aCommand, aData, aAddOffset);
    return SendProtocol(frame.get(), aCommands, aTimeout, aReadTimeout, aRelayErrors);
}

Intf<ITNReturnProtocol> TTNCommandEnvironment::SendCommand(const TByteList& aData, const TByteList& aCommands,
                                                           std::int32_t aTimeout) {
    if (aTimeout < 0) throw Rtl::ERangeError("Range check error");
    Intf<ITNInstrument> instrument = GetInstrument();
    if (!instrument) throw Rtl::EAssertionFailed("The command environment has no instrument to wait for answers");
    Intf<ITNProtocolDispatch> dispatch = instrument->GetProtocolDispatch();
    TProtocolReceiver* receiver = dispatch->CreateReceiver("CmdEnv", aTimeout, aCommands, true);
    try {
        // This overload passes no write strategy and switches no processor. The command event
        // fires inside it, before the wait begins.
        Write(aData);
        Intf<ITNReturnProtocol> answer = receiver->WaitForNextProtocol();
        dispatch->DestroyReceiver(receiver);
        return answer;
    } catch (...) {
        dispatch->DestroyReceiver(receiver);
        throw;
    }
}

// ---- Raw writes

Intf<IIOPortCommand> TTNCommandEnvironment::Write(const TByteList& aData) {
    Intf<IIOPort> port = RequirePort();
    Intf<IIOPortCommand> command = FCommandBuilder->CreateCommand();
    // An empty list still produces a command that is written and reported.
    if (!aData.empty()) command->Add(aData.data(), int(aData.size()));
    {
        auto exchange = LockExchange();
        port->Write(command.get(), nullptr);
    }
    FireCommandSend(command.get());
    return command;
}

Intf<IIOPortCommand> TTNCommandEnvironment::Write(std::uint8_t aByte, IIOPortWriteStrategy* aStrategy) {
    Intf<IIOPort> port = RequirePort();
    // Declared outside the locked block because the port creates the command inside it and the
    // event needs it afterwards.
    Intf<IIOPortCommand> command;
    {
        auto exchange = LockExchange();
        command = port->Write(aByte, aStrategy);
    }
    FireCommandSend(command.get());
    return command;
}

// The pointer's static type selects this overload: a frame passed as IIOPortCommand* would be
// written without the processor switch and reported to the command event instead of the protocol
// event.
void TTNCommandEnvironment::Write(IIOPortCommand* aCommand, IIOPortWriteStrategy* aStrategy) {
    Intf<IIOPort> port = RequirePort();
    {
        auto exchange = LockExchange();
        port->Write(aCommand, aStrategy);
    }
    FireCommandSend(aCommand);
}

Intf<IIOPortCommand> TTNCommandEnvironment::Write(const std::string& aText, IIOPortWriteStrategy* aStrategy) {
    Intf<IIOPort> port = RequirePort();
    Intf<IIOPortCommand> command;
    {
        auto exchange = LockExchange();
        command = port->Write(aText, aStrategy);
    }
    FireCommandSend(command.get());
    return command;
}

} // namespace TNModel
