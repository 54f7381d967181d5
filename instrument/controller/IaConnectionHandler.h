#pragma once
// The connection to one plate instrument's controller: five channel sockets, a control thread that connects,
// checks, programs and keeps the instrument online, a message thread that acknowledges the instrument's
// messages and an exe-run thread that hands replies to the orders waiting for them.

#include "instrument/controller/IaBuildPolicy.h"
#include "instrument/controller/IaErrorMessages.h"
#include "instrument/controller/IaProgramInstrument.h"
#include "instrument/controller/IaSocket.h"
#include "instrument/controller/IaVersionInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RtlTypes.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TN_IA_NAMESPACE {

enum class TIaRQCPUType { ictCPU51, ictCPU38 };
enum class TIaCHConnectionStatus { icsInActive, icsOffLine, icsConnecting, icsOnline, icsDisconnecting };
enum class TIaCHProgramWhat { prwRTApp, prwControllers };
enum class TIaCHSWVersionCheck { svcDisabled, svcExactMatch, svcNewerVersionAllowed };
enum class TVerifyRTMacAddressResp { vmaMacAddressAccepted, vmaMacAddressRejected };
enum class TVerifyRTAppResp { vraRTAppTypeOK, vraRTAppTypeMissmatch, vraWrongInstrumentType };
enum class TVerifyRTAppVersionResp { vrvVersionAccepted, vrvVersionRejected };
enum class TRTAppVersionCheckResult { rvrNotDef, rvrOK, rvrOlderThanRequired, rvrNewerThanRequired };
enum class TIaConnectionState {
    lcsInactive, lcsOffLine, lcsCChannelConnected, lcsAcceptedByInstrument, lcsConnectAllChannels, lcsProgramApp,
    lcsProgramCtrl, lcsHandleOnlyMessages, lcsOnLine, lcsWaitingForOffLine, lcsDisconnecting
};
enum class TIaTCPIPChannel { licControl, licMessage, licExeRun, licResource, licData };
using TIaTCPIPChannels = unsigned; // bit (1 << channel)
constexpr TIaTCPIPChannels ChannelBit(TIaTCPIPChannel c) { return 1u << static_cast<unsigned>(c); }

TN_DECLARE_EXCEPTION(EIaCHException, Rtl::Exception);
#if defined(TN_IA_SERVICE_BUILD)
// What a public transmission raises when the connection is gone: the socket error itself.
using TIaConnectionError = EIaSocketError;
#else
TIaCHSWVersionCheck StrToIaCHSWVersionCheck(const std::string& text);
TN_DECLARE_EXCEPTION(ENoConnection, EIaCHException);
using TIaConnectionError = ENoConnection;
#endif

class TIaConnectionHandler;

// A thread of the handler. Sub-threads (message, exe-run) free themselves when they end; the control thread
// is joined by its handler.
class TIaCHThread {
public:
    explicit TIaCHThread(TIaConnectionHandler* handler) : FHandler(handler) {}
    virtual ~TIaCHThread() = default;
    virtual const char* ClassName() const = 0;
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    // Runs the call on the main thread and waits for it; what it raises is raised here again.
    void Synchronize(const std::function<void()>& call);
    // Sleeps in steps until told to terminate.
    void WaitForTerminated();
    // Sleeps the time, ending early when told to terminate.
    void Sleep(int ms);

protected:
    virtual void Execute() = 0;
    TIaConnectionHandler* FHandler;
    friend class TIaConnectionHandler;

private:
    std::atomic<bool> FTerminated{false};
    std::mutex FSleepLock;
    std::condition_variable FWake;
};

// ---- exe-run orders

enum class TIaExeRunOrderState { eosOrderWithoutResponse, eosOrderDone, eosOnlyResponse };

class TIaExeRunOrder {
public:
    explicit TIaExeRunOrder(std::uint32_t msgType) : MsgType(msgType) {}
    // Waits for the wake-up (an auto-reset event); false on time-out.
    bool WaitFor(int ms);
    void SetEvent();

    TIaExeRunOrderState State = TIaExeRunOrderState::eosOrderWithoutResponse;
    std::uint32_t MsgType;
    int SequenceID = -1;
    std::string Response;

private:
    std::mutex FLock;
    std::condition_variable FCond;
    bool FSignalled = false;
};

class TIaExeRunOrderList {
public:
    TIaExeRunOrder* Items(int i) const { return FItems[std::size_t(i)]; }
    int GetCount() const { return static_cast<int>(FItems.size()); }
    void Add(TIaExeRunOrder* order) { FItems.push_back(order); }
    void Remove(TIaExeRunOrder* order);
    int IndexOf(TIaExeRunOrderState state, std::uint32_t msgType, int sequenceId) const;
    int IndexOf(TIaExeRunOrderState state) const;
    void ReleaseAllWaitingThreads();
    void FreeAllWithState(TIaExeRunOrderState state);

private:
    std::vector<TIaExeRunOrder*> FItems;
};

class TIaExeRunOrderThreadList {
public:
    ~TIaExeRunOrderThreadList();
    TIaExeRunOrderList& LockList() {
        FLock.lock();
        return FList;
    }
    void UnlockList() { FLock.unlock(); }
    void Add(TIaExeRunOrder* order);
    void Remove(TIaExeRunOrder* order);

private:
    std::recursive_mutex FLock;
    TIaExeRunOrderList FList;
};

class TIaMessageThread : public TIaCHThread {
public:
    TIaMessageThread(TIaConnectionHandler* handler, bool onlyMessages)
        : TIaCHThread(handler), OnlyMessages(onlyMessages) {}
    const char* ClassName() const override { return "TIaMessageThread"; }
    const bool OnlyMessages;
    void Execute() override;
};

class TIaExeRunThread : public TIaCHThread {
public:
    using TIaCHThread::TIaCHThread;
    const char* ClassName() const override { return "TIaExeRunThread"; }
    void Execute() override;
};

class TIaControlThread : public TIaCHThread {
public:
    using TIaCHThread::TIaCHThread;
    const char* ClassName() const override { return "TIaControlThread"; }
    static std::string ConnectionStateToStr(TIaConnectionState state);
    TIaConnectionState State() const { return FState.load(); }
    void Execute() override;

protected:
#if defined(TN_IA_SERVICE_BUILD)
    // Connects the control channel; raises the socket error of a failure.
    virtual void ConnectControlChannel();
#else
    // Connects the control channel: the empty text, or the formatted socket error of the failure.
    virtual std::string ConnectControlChannel();
#endif
    // Runs the handler of the state (the one pass of the loop); next starts as the current state.
    void RunStateHandler(TIaConnectionState current, TIaConnectionState previous, TIaConnectionState& next);
    void SetState(TIaConnectionState state);
    void UpdateConnectionStatus();
    void SendOnlineCheckMsg();
    void DoOffLine(TIaConnectionState previous, TIaConnectionState& next);
    void DoCChannelConnected(TIaConnectionState previous, TIaConnectionState& next);
    void DoAcceptedByInstrument(TIaConnectionState previous, TIaConnectionState& next);
    void DoConnectAllChannels(TIaConnectionState previous, TIaConnectionState& next);
    void DoProgramApp(TIaConnectionState previous, TIaConnectionState& next);
    void DoProgramCtrl(TIaConnectionState previous, TIaConnectionState& next);
    void DoHandleOnlyMessages(TIaConnectionState previous, TIaConnectionState& next);
    void DoOnLine(TIaConnectionState previous, TIaConnectionState& next);
    void DoWaitingForOffline(TIaConnectionState previous, TIaConnectionState& next);
    void DoDisconnecting(TIaConnectionState previous, TIaConnectionState& next);
    void DoProgramming(TIaCHProgramWhat what, int& attempts, TIaConnectionState& next);
    void DoProgram(TIaCHProgramWhat what, TIaConnectionState& next);
    void ProgramMessage(const std::string& text);
    void ProgramProgress(int pos);

    std::atomic<TIaConnectionState> FState{TIaConnectionState::lcsInactive};
    TIaConnectionState FPrevious = TIaConnectionState::lcsInactive;
    int FAppAttempts = 0, FCtrlAttempts = 0;
};

using TIaCHTraceEvent = std::function<void(void* sender, const std::string& msg)>;
using TIaCHErrorEvent =
    std::function<void(void* sender, int errorId, const std::string& errorMsg, const std::string& debugText)>;
using TIaCHChannelDataEvent =
    std::function<void(void* sender, TIaCHThread* thread, std::uint32_t msgType, const std::string& msg)>;
using TIaCHMessageChannelDataEvent = std::function<void(void* sender, TIaCHThread* thread, std::uint32_t msgType,
                                                        const std::string& msg, int& sequenceNr)>;
using TIaCHStatusEvent = std::function<void(void* sender, TIaCHThread* thread, TIaCHConnectionStatus previous,
                                            TIaCHConnectionStatus status)>;
using TIaCHOnlineCheckedEvent = std::function<void(void* sender, TIaCHThread* thread, Rtl::TDateTime when)>;
using TIaCHBeforeProgrammingEvent = std::function<void(void* sender, TIaCHThread* thread, TIaCHProgramWhat what,
                                                       std::string& programInfoFileName, bool& doProgram)>;
using TIaCHProgressEvent = std::function<void(void* sender, TIaCHThread* thread, int progressPos)>;
using TIaCHProgrammingMessageEvent =
    std::function<void(void* sender, TIaCHThread* thread, const std::string& message)>;
using TIaCHAfterProgrammingEvent = std::function<void(void* sender, TIaCHThread* thread, TIaCHProgramWhat what)>;

class TIaConnectionHandler {
public:
    TIaConnectionHandler();
    virtual ~TIaConnectionHandler();
    TIaConnectionHandler(const TIaConnectionHandler&) = delete;
    TIaConnectionHandler& operator=(const TIaConnectionHandler&) = delete;

    // ---- properties
    const std::string& GetInstrIPAddress() const { return FInstrIPAddress; }
    void SetInstrIPAddress(const std::string& value);
    const std::string& GetInstrSWRequiredVersion() const { return FRequiredVersion; }
    void SetInstrSWRequiredVersion(const std::string& value);
    bool GetActive() const { return FActive.load(); }
    void SetActive(bool value);
    TIaCHConnectionStatus GetConnectionStatus() const { return FStatus.load(); }
    TIaInstrumentVersionInfo& VersionInfo() { return *FVersionInfo; }

    TIaRQCPUType InstrRQCPUType = TIaRQCPUType::ictCPU38;
    int InstrSWExpectedID = 0;
    TIaCHSWVersionCheck InstrSWVersionCheck = TIaCHSWVersionCheck::svcExactMatch;
    std::string InstrMacAddress;
    bool InstrMacAddressCheck = false;
    bool ExeRunChannelWithSequenceID = true;
    int ExeRunOrderBufferSize = 50;
    int OnlineCheckTimeout = TIaBuildPolicy::OnlineCheckTimeout;
    // The programmer's clock (tests run its fixed waits faster); the programmer's control-channel port.
    std::shared_ptr<TIaProgramClock> ProgramClock = std::make_shared<TIaProgramClock>();
    int ProgramControlPort = 5100;

    // ---- events
    TIaCHTraceEvent OnTraceMessage;
    TIaCHErrorEvent OnErrorMessage;
    TIaCHChannelDataEvent OnExeRunChannelData;
    TIaCHMessageChannelDataEvent OnMessageChannelData;
    TIaCHStatusEvent OnConnectionStatusChanged;
    TIaCHOnlineCheckedEvent OnOnlineChecked;
    TIaCHBeforeProgrammingEvent OnBeforeProgramming;
    TIaCHProgressEvent OnProgrammingProgress;
    TIaCHProgrammingMessageEvent OnProgrammingMessage;
    TIaCHAfterProgrammingEvent OnAfterProgramming;

    // ---- operations
    virtual void OpenCommunication();
    virtual void CloseCommunication();
    virtual void WaitForCommunicationClosed();
    virtual TVerifyRTMacAddressResp VerifyRTMacAddress(std::string& currentMac);
    virtual TVerifyRTAppResp VerifyRTAppWithInstrument(int appId, int expectedId);
    virtual TVerifyRTAppVersionResp VerifyRTAppVersion(TRTAppVersionCheckResult& result);
    virtual void DoOnOnlineChecked(TIaCHThread* thread, Rtl::TDateTime when);

    void SendControlMessage(std::uint32_t msgType, const std::string& msg);
    std::string TransmitControlMessage(std::uint32_t msgType, const std::string& msg, std::string& reply, int timeout);
    std::string TransmitDataMessage(std::uint32_t msgType, const std::string& msg, std::string& reply, int timeout);
    std::string TransmitResourceMessage(std::uint32_t msgType, const std::string& msg, std::string& reply,
                                        int timeout);

    int GetNextExeRunSequenceID() { return ++FExeRunSequence; }
    int SendExeRunMessage(std::uint32_t msgType, const std::string& msg);
    std::string RecvExeRunMessage(std::uint32_t msgType, int sequenceId, std::string& reply, int timeout);
    std::string RecvExeRunMessage(std::uint32_t msgType, std::string& reply, int timeout) {
        return RecvExeRunMessage(msgType, -1, reply, timeout);
    }
    std::string TransmitExeRunMessage(std::uint32_t msgType, const std::string& msg, std::string& reply, int timeout);
    // Replaces OnExeRunChannelData under the order list's lock, which the exe-run thread holds while it reads and
    // calls the handler: threads that send commands may change it while replies come in.
    void SetOnExeRunChannelData(TIaCHChannelDataEvent handler);

    void UpdateVersionInfo();
    void GetRTAppInfo(int& appId);
    void GetRTControllerInfo();
    void GetRTMacAddress(std::string& mac);

    void TraceMessage(const std::string& text);
    void ErrorMessage(int id, const std::string& debugText);
#if !defined(TN_IA_SERVICE_BUILD)
    void CheckConnect(const std::string& channelName, const std::string& errorText);
#endif
    void EatOpenMessages(TIaSocket& socket, const std::string& channelName, int seconds, int microseconds);
    void OpenChannels(TIaTCPIPChannels channels);
    void CloseChannels();
    void StartExeRunChannelHandler();
    void StartMessageChannelHandler(bool onlyMessages);
    void StopSubThreads();
    void WaitForSubThreadsStopped();
    void IncSubThreadsRunning() { ++FSubThreadsRunning; }
    void DecSubThreadsRunning() { --FSubThreadsRunning; }
    int SubThreadsRunning() const { return FSubThreadsRunning.load(); }
    void SignalConnectionLost() { FConnectionLost.store(true); }
    bool ConnectionLost() const { return FConnectionLost.load(); }
    // The control thread's state (lcsInactive without a thread).
    TIaConnectionState ConnectionState() const;
    TIaExeRunOrderThreadList& ExeRunOrders() { return FOrders; }

    // The sockets, by channel.
    TIaSocket ControlSocket, MessageSocket, ExeRunSocket, DataSocket, ResourceSocket;

protected:
    virtual std::unique_ptr<TIaInstrumentVersionInfo> CreateVersionInfo();
    std::string InternalTransmit(std::recursive_mutex& lock, TIaSocket& socket, std::uint32_t msgType,
                                 const std::string& msg, std::string& reply, int timeout);
    void InternalSendExeRunMessage(std::uint32_t msgType, int sequenceId, const std::string& text);
    void InternalRecvExeRunMessage(TIaExeRunOrder& order, int timeout);
    // Starts a self-freeing sub-thread.
    void StartSubThread(std::shared_ptr<TIaCHThread> thread);

private:
    friend class TIaControlThread;
    friend class TIaMessageThread;
    friend class TIaExeRunThread;
    void SetConnectionStatus(TIaControlThread* thread, TIaCHConnectionStatus status);

    std::string FInstrIPAddress, FRequiredVersion = "1.0.0.0001";
    std::unique_ptr<TIaInstrumentVersionInfo> FVersionInfo;
    std::unique_ptr<TIaControlThread> FControlThread;
    std::thread FControlSystemThread;
    std::mutex FSubThreadsLock;
    std::shared_ptr<TIaCHThread> FExeRunThread, FMessageThread;
    std::atomic<bool> FActive{false}, FConnectionLost{false};
    std::atomic<int> FSubThreadsRunning{0};
    std::atomic<int> FExeRunSequence{0};
    std::atomic<TIaCHConnectionStatus> FStatus{TIaCHConnectionStatus::icsInActive};
    TIaExeRunOrderThreadList FOrders;
    std::recursive_mutex FControlLock, FDataLock, FResourceLock, FExeRunSendLock;
};

} // namespace TN_IA_NAMESPACE
