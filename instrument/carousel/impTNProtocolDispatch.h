#pragma once
// The protocol dispatcher of a carousel instrument and its receivers: every finished return frame is told to the
// instrument, protocol errors are reported to it, and the frame is queued with every receiver registered for its
// command (or for its kind of bad frame). A sender registers a receiver before it writes and waits on it after.

#include "foundation/base/objects/QblIntfPersistent.h"
#include "instrument/carousel/impTNCommandBuilder.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TNModel {

// The receivers' view of their dispatcher.
struct IDispatcher : Rtl::IInterface {
    TN_INTERFACE(IDispatcher, "{B7C2E914-5D3A-4F68-8E01-A9F4C6D2B357}");
    virtual void AddOtherProtocols(TProtocolReceiver* aReceiver, TProtocolQualSet aSet, bool aForce) = 0;
    virtual void AddReceiverCommands(TProtocolReceiver* aReceiver, const TByteList& aCommands) = 0;
    virtual void DefaultHandler(ITNReturnProtocol* aProtocol) = 0;
    virtual Rtl::Intf<ITNErrorHandler> GetErrorHandler() = 0;
    virtual Rtl::Intf<ITNInstrumentError> GetLastError(ITNReturnProtocol* aProtocol, bool aNotify) = 0;
    virtual void RemoveOtherProtocols(TProtocolReceiver* aReceiver, TProtocolQualSet aSet, bool aForce) = 0;
    virtual void ProcessPendingProtocols() = 0;
    virtual void RemoveReceiverCommands(TProtocolReceiver* aReceiver, const TByteList& aCommands) = 0;
};

// A list of receivers that does not own them; duplicates are allowed.
using TReceiverList = std::vector<TProtocolReceiver*>;

// Waits for frames of the commands it names (and of the kinds of bad frames it subscribes to). Owned by its
// creator; freeing a registered receiver unregisters it first.
class TProtocolReceiver {
public:
    // A time-out that never runs out.
    static constexpr std::int32_t Infinite = -1;

    explicit TProtocolReceiver(std::string aName);
    ~TProtocolReceiver();
    TProtocolReceiver(const TProtocolReceiver&) = delete;
    TProtocolReceiver& operator=(const TProtocolReceiver&) = delete;

    const std::string& GetName() const { return FName; }
    TByteList GetCommands() const { return FCommands; }
    // Removes the old commands from the dispatcher (when registered), stores the new ones, adds them.
    void SetCommands(const TByteList& aCommands);
    void ReplaceCommands(const TByteList& aCommands) { SetCommands(aCommands); }
    void AddCommands(const TByteList& aCommands);
    TProtocolQualSet GetOtherProtocols() const { return FOtherProtocols; }
    void SetOtherProtocols(TProtocolQualSet aValue);
    bool GetRelayErrors() const { return FRelayErrors; }
    // EInstrument 9208 for a change while registered.
    void SetRelayErrors(bool aValue);
    std::int32_t GetTimeout() const { return FTimeout; }
    void SetTimeout(std::int32_t aValue) { FTimeout = aValue; }
    bool GetProcessPending() const { return FProcessPending; }
    void SetProcessPending(bool aValue) { FProcessPending = aValue; }
    bool Registered() const;
    IDispatcher* Dispatcher() const;

    bool CanHandle(ITNReturnProtocol* aProtocol);
    // Queues the frame and wakes one waiting thread.
    void ReceivedProtocol(ITNReturnProtocol* aProtocol);
    // The next frame; none and TimedOut after the time-out. With RelayErrors the filtered wait.
    Rtl::Intf<ITNReturnProtocol> WaitForNextProtocol(bool& aTimedOut);
    // EReceiverTimeout 9209 after the time-out.
    Rtl::Intf<ITNReturnProtocol> WaitForNextProtocol();
    // Frames the receiver cannot handle go to the dispatcher's DefaultHandler (which may raise).
    Rtl::Intf<ITNReturnProtocol> WaitForFilteredProtocol(bool& aTimedOut);
    Rtl::Intf<ITNReturnProtocol> WaitForFilteredProtocol();
    // Frames queued and not yet taken.
    int QueuedCount();

    // Set by the dispatcher (under its receiver lock).
    void AttachDispatcher(IDispatcher* aDispatcher);

private:
    Rtl::Intf<ITNReturnProtocol> WaitOnce(std::int32_t aTimeout, bool& aTimedOut);
    [[noreturn]] void RaiseTimeout();
    std::string FName;
    TByteList FCommands;
    TProtocolQualSet FOtherProtocols;
    bool FRelayErrors = false;
    std::int32_t FTimeout = Infinite;
    bool FProcessPending = true;
    mutable std::mutex FDispatcherLock;
    IDispatcher* FDispatcher = nullptr;
    std::mutex FQueueLock;
    std::condition_variable FQueued;
    std::deque<Rtl::Intf<ITNReturnProtocol>> FQueue;
};

class TTNProtocolDispatch : public BaseRuntime::TIntfPersistent,
                            public IDispatcher,
                            public IProtocolHandler,
                            public ITNProtocolDispatch {
    TN_CLASS(TTNProtocolDispatch, BaseRuntime::TIntfPersistent, IDispatcher, IProtocolHandler, ITNProtocolDispatch)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    // The instrument is not counted: it owns the dispatcher.
    explicit TTNProtocolDispatch(ITNInstrument* aInstrument);
    TTNProtocolDispatch() : TTNProtocolDispatch(nullptr) {}
    // Reports each list that still holds receivers (silent warning 1377) and detaches those receivers.
    ~TTNProtocolDispatch() override;

    // IDispatcher
    void AddOtherProtocols(TProtocolReceiver* aReceiver, TProtocolQualSet aSet, bool aForce) override;
    void AddReceiverCommands(TProtocolReceiver* aReceiver, const TByteList& aCommands) override;
    // ETNCRC 1945 for a corrupt frame; the protocol error for an error frame; nothing otherwise.
    void DefaultHandler(ITNReturnProtocol* aProtocol) override;
    Rtl::Intf<ITNErrorHandler> GetErrorHandler() override;
    Rtl::Intf<ITNInstrumentError> GetLastError(ITNReturnProtocol* aProtocol, bool aNotify) override;
    void RemoveOtherProtocols(TProtocolReceiver* aReceiver, TProtocolQualSet aSet, bool aForce) override;
    void ProcessPendingProtocols() override {}
    void RemoveReceiverCommands(TProtocolReceiver* aReceiver, const TByteList& aCommands) override;

    // IProtocolHandler
    void Dispatch(ITNReturnProtocol* aProtocol, bool& aHandled, bool& aStop) override;

    // ITNProtocolDispatch
    void AddIgnoredUnhandledProtocol(std::uint8_t aCommand) override;
    TProtocolReceiver* CreateReceiver(const std::string& aName, std::int32_t aTimeout, const TByteList& aCommands,
                                      bool aRelayErrors) override;
    void DestroyReceiver(TProtocolReceiver*& aReceiver) override;
    void RegisterReceiver(TProtocolReceiver* aReceiver) override;
    void RemoveIgnoredUnhandledProtocol(std::uint8_t aCommand) override;
    void SwitchingProcessors() override;
    // Takes the receiver out of every list of the dispatcher, whatever its sets say now.
    void UnregisterReceiver(TProtocolReceiver* aReceiver) override;

    bool IgnoresUnhandled(std::uint8_t aCommand);
    // How many entries of the receiver the dispatcher's lists hold (tests).
    int EntriesOf(TProtocolReceiver* aReceiver);
    // How many entries all lists hold together (tests).
    int ReceiverEntries();
    void SetExtension(ITNExpModelExtension* aExtension) { FExtension = aExtension; }

private:
    TReceiverList* ListOf(TProtocolQuality aQuality);
    void RemoveOnce(TReceiverList& aList, TProtocolReceiver* aReceiver);
    std::uint32_t SinceLastSwitch();
    ITNInstrument* FInstrument = nullptr;
    std::array<std::unique_ptr<TReceiverList>, 256> FCommandMap;
    TReceiverList FCorruptReceivers;
    TReceiverList FIncompleteReceivers;
    TReceiverList FErrorReceivers;
    TByteSet FIgnoredUnhandledProtocols;
    Rtl::Intf<ITNExpModelExtension> FExtension;
    std::recursive_mutex FReceiverLock;
    std::mutex FSwitchLock;
    std::uint32_t FLastSwitchTick = 0;
};

// The milliseconds of the system's tick count, as a 32-bit value that wraps.
std::uint32_t TNTickCount();

} // namespace TNModel
