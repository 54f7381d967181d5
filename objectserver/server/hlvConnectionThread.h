#pragma once
// One client connection of the daemon and the thread that serves it: the greeting and protocol choice, the
// chunk loop (one request, one reply, through the chunk processor), the command-line loop, the send paths of
// the wire protocol (socket or shared memory) and the queue of shared-memory regions handed out, which are
// freed once the client has read them or they are too old.

#include "foundation/util/memory/tcSharedMemory.h"
#include "objectserver/server/haldCPI.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vantor4 {

// ---- The regions a connection has handed out

struct IhaldSharedMemoryQueue : Rtl::IInterface {
    TN_INTERFACE(IhaldSharedMemoryQueue, "{A4C1E7D2-5B39-4F08-9E6A-1D7C3B8F2E50}");
    // Queues a region that holds a chunk the client is to read.
    virtual void Add(BaseRuntime::ItcSharedMemory* region) = 0;
    // Frees the done regions from the oldest on, up to the first that is not done.
    virtual void Purge() = 0;
    // The "SharedMemoryHandleQueue" element.
    virtual std::string Status() = 0;
};

class ThaldSharedMemoryQueue : public Rtl::TInterfacedObject, public IhaldSharedMemoryQueue {
    TN_CLASS(ThaldSharedMemoryQueue, Rtl::TInterfacedObject, IhaldSharedMemoryQueue)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The time of day used for creation times and ages; tests give their own.
    using TClock = std::function<Rtl::TDateTime()>;
    static constexpr std::int32_t StaleTimeOutSeconds = 60;

    explicit ThaldSharedMemoryQueue(TClock clock = {});
    ~ThaldSharedMemoryQueue() override;

    void Add(BaseRuntime::ItcSharedMemory* region) override;
    void Purge() override;
    std::string Status() override;

    std::int32_t Count();

private:
    struct TItem {
        TItem* Newer = nullptr;
        TItem* Older = nullptr;
        std::uint32_t Completion[2] = {0, 0};
        std::int32_t StaleTimeOut = StaleTimeOutSeconds;
        Rtl::TDateTime Created = 0;
        Rtl::Intf<BaseRuntime::ItcSharedMemory> Region;
        // Offset of the release marker's long inside the region; 0 when the region holds none.
        std::size_t Marker = 0;
        bool MarkerSearched = false;
    };
    bool IsDone(TItem& item, Rtl::TDateTime now);
    void Unlink(TItem* item);

    TClock FClock;
    std::mutex FLock;
    TItem* FHead = nullptr; // newest
    TItem* FTail = nullptr; // oldest
    std::int32_t FCount = 0;
};

struct CohaldSharedMemoryQueue {
    static Rtl::Intf<IhaldSharedMemoryQueue> CreateInstance(ThaldSharedMemoryQueue::TClock clock = {});
};

// ---- The connection

// What every connection of one server shares: the processors, the protocols offered and the waits.
struct ThlvConnectionOptions {
    std::vector<std::string> AllowedProtocols{"iff"};
    // The text after "halvern=" in the greeting.
    std::string Version = hlvWire::ProtocolVersion;
    // Asked after the client has answered the prompt; none means connections are accepted.
    std::function<bool()> AcceptsConnections;
    Rtl::Intf<IcpiInterchangeFileFormat> ChunkProcessor;
    Rtl::Intf<IcpiCommandLineInterface> CommandLineProcessor;
    std::int32_t ReadTimeoutMs = hlvWire::ReadTimeoutMs;
    // The wait between a fatal transport error and the close, so that the client can read the error first.
    std::int32_t DisconnectDelayMs = hlvWire::DisconnectDelayMs;
    // The longest text ReadUntil takes.
    std::size_t MaxTextLength = 16u << 20;
    // The largest chunk (data and pad) read before login; after it the transport's own limit holds.
    std::uint64_t PreLoginChunkLimit = hlvWire::PreLoginChunkLimit;
    // A connection not logged in this long after it was accepted is closed.
    std::int32_t LoginTimeoutMs = hlvWire::LoginTimeoutMs;
    // Connections the server holds at once: not yet logged in, and all together; more are refused at once.
    std::size_t MaxUnauthenticated = hlvWire::MaxUnauthenticatedConnections;
    std::size_t MaxConnections = hlvWire::MaxConnections;
};

// Local and peer address of an accepted socket.
struct ThlvEndpoints {
    std::string LocalAddress;
    std::uint16_t LocalPort = 0;
    std::string PeerAddress;
    std::uint16_t PeerPort = 0;
    static ThlvEndpoints OfSocket(int socket);
};

enum ThlvProtocolState : std::uint8_t { psHandshake = 0, psChunks = 1, psCommandLine = 2 };

class ThlvConnectionThread : public IhlvConnectionThread {
public:
    // The connection owns Socket from now on and closes it when it ends.
    ThlvConnectionThread(int socket, std::uint32_t handle, std::shared_ptr<const ThlvConnectionOptions> options);
    // Closes the bound session; the handle queue closes the regions still queued.
    ~ThlvConnectionThread() override;
    ThlvConnectionThread(const ThlvConnectionThread&) = delete;
    ThlvConnectionThread& operator=(const ThlvConnectionThread&) = delete;

    // The whole life of the connection on the calling thread: the connect handler, execute steps until the
    // thread is stopped, the disconnect handler; the socket is closed when it returns.
    void Run();

    // The handlers and steps that Run calls.
    void OnConnect();
    void Execute();
    void HandshakeStep();
    void ChunkLoopStep();
    void CommandLineStep();
    void OnDisconnect();

    // ---- IhlvConnectionThread
    Rtl::Intf<IglosSession> GetSession() override { return FSession; }
    void SetSession(const Rtl::Intf<IglosSession>& session) override;
    std::string HandleText() override { return hlvWire::HandleText(FHandle); }
    std::string PeerAddress() override { return FEndpoints.PeerAddress; }
    hlvWire::TshmStatus GetSharedMemoryStatus() override { return FShmStatus; }
    void SetSharedMemoryStatus(hlvWire::TshmStatus status) override { FShmStatus = status; }
    void PurgeSharedMemory() override { FHandleQueue->Purge(); }
    std::string Status() override;
    void Stop() override { FStopped = true; }
    void SendText(const std::string& line) override;
    void SendError(BaseRuntime::ItcError* error) override;
    void SendIFF(BaseRuntime::ItcIFF* chunk) override;
    std::string Prompt(const std::string& prompt) override;
    std::string ReadUntil(char terminator) override;
    // Ends the thread from any thread (an expired heartbeat, the server going): waits and reads are cut short.
    void Terminate() override;

    // 32 uppercase hexadecimal digits, made with the thread; owner key of the connection cookies.
    const std::string& ConnectionKey() const { return FConnectionKey; }
    bool IsStopped() const { return FStopped; }
    // True from the first session a login bound on.
    bool IsLoggedIn() const { return FLoggedIn; }
    // When a connection that has not logged in by then is closed.
    std::chrono::steady_clock::time_point LoginDeadline() const;
    // The login time-out has passed (from the server's listener): logged once, and the socket shut for reading,
    // which ends a read in progress; the connection then answers with the record and closes. The listener ends
    // one that does not (its thread stuck in a write) with Terminate after the disconnect delay.
    void LoginTimedOut();
    bool LoginTimeOutPassed() const { return FTimedOut; }
    bool IsConnected() const { return FConnected; }
    bool DisconnectPending() const { return FDisconnectPending; }
    ThlvProtocolState ProtocolState() const { return FState; }
    IhaldSharedMemoryQueue* HandleQueue() const { return FHandleQueue.get(); }
    const ThlvEndpoints& Endpoints() const { return FEndpoints; }

private:
    // Stops the session's heartbeat, which may hold this connection's address.
    static void ReleaseHeartbeat(IglosSession* session);
    void SendThroughSharedMemory(BaseRuntime::ItcIFF* chunk);
    void SendUnexpectedException(const std::string& message);
    // After the login time-out: the record to the peer and the end of the connection; false before it.
    bool AnswerLoginTimeOut();
    std::string LoginTimeOutText() const;
    // A write failed: the connection is gone.
    void Lost();
    void CloseSocket();

    int FSocket;
    const std::uint32_t FHandle;
    std::shared_ptr<const ThlvConnectionOptions> FOptions;
    ThlvEndpoints FEndpoints;
    std::string FConnectionKey;
    std::atomic<bool> FDisconnectPending{false};
    Rtl::Intf<IglosSession> FSession;
    std::atomic<hlvWire::TshmStatus> FShmStatus{hlvWire::shmDisabled};
    Rtl::Intf<IhaldSharedMemoryQueue> FHandleQueue;
    std::atomic<ThlvProtocolState> FState{psHandshake};
    std::atomic<bool> FStopped{false};
    std::atomic<bool> FConnected{true};
    std::atomic<bool> FLoggedIn{false};
    std::atomic<bool> FTimedOut{false};
    const std::chrono::steady_clock::time_point FAccepted = std::chrono::steady_clock::now();
    // Guards the socket handle against Terminate from other threads, and the disconnect wait.
    std::mutex FLock;
    std::condition_variable FWake;
};

} // namespace Vantor4
