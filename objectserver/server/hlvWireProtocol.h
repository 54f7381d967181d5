#pragma once
// The server side of one client connection's wire protocol: the greeting and protocol choice, the chunk loop
// (one reply chunk per request chunk, batches, the login check, logout), the shared-memory negotiation,
// requests and replies through shared memory and the queue of mappings handed out, and the handling of read
// time-outs and fatal transport errors. The commands themselves are answered by a command sink.

#include "foundation/util/errors/tcError.h"
#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/memory/tcSharedMemory.h"
#include "objectserver/server/glosSessionHeartbeat.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Vantor4 {

namespace hlvWire {
inline constexpr const char* ProtocolVersion = "5.3.11";
inline constexpr std::int32_t ReadTimeoutMs = 3600000;
inline constexpr std::int32_t DisconnectDelayMs = 2500;
// Replies (header and pad included) above this many bytes go through shared memory once negotiated.
inline constexpr std::int32_t ShmReplyLimit = 0x7FFF;
inline constexpr std::int32_t ShmMappingLifetimeMs = 60000;
// Batches nest; deeper nesting than this is refused instead of exhausting the thread's stack.
inline constexpr int MaxBatchDepth = 64;
// The longest protocol answer read during the greeting.
inline constexpr std::size_t MaxLineLength = 4096;

// Shared-memory status of a connection.
enum TshmStatus : std::uint8_t { shmDisabled = 0, shmDestructive = 1, shmWrapped = 2 };

bool WriteAll(int socket, const void* data, std::size_t size);
// The line followed by CR LF.
bool WriteLine(int socket, const std::string& line);
// Reads up to LF (at most MaxLength bytes) and trims white space at both ends; false on time-out, close or error.
bool ReadLine(int socket, std::string& line, std::int32_t timeoutMs, std::size_t maxLength = MaxLineLength);
bool SendChunk(int socket, BaseRuntime::ItcIFF* chunk);
// 8 uppercase hexadecimal digits.
std::string HandleText(std::uint32_t handle);
} // namespace hlvWire

// What the protocol hands on: logins, sessions and every command that is not the protocol's own.
class IhlvCommandSink {
public:
    virtual ~IhlvCommandSink() = default;
    // "LI  ": opens a session (its ID into SessionID, empty when refused) and gives the reply.
    virtual Rtl::Intf<BaseRuntime::ItcIFF> Login(BaseRuntime::ItcIFF* request, std::string& sessionID) = 0;
    virtual bool IsSessionValid(const std::string& sessionID) = 0;
    // Any other command of a logged-in connection; nil for a command it does not know.
    virtual Rtl::Intf<BaseRuntime::ItcIFF> Execute(const std::string& sessionID, BaseRuntime::ItcIFF* request) = 0;
    // The connection that opened the session ends.
    virtual void EndSession(const std::string& sessionID) = 0;
};

// The mappings a connection has handed out, oldest first, until the client has taken them or they are too old.
class ThlvShmHandleQueue {
public:
    // Region holds Content at its start.
    void Add(const Rtl::Intf<BaseRuntime::ItcSharedMemory>& region);
    // Closes the done mappings from the oldest on, up to the first that is not done.
    void Sweep(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    void Clear() { FEntries.clear(); }
    std::size_t Count() const { return FEntries.size(); }

private:
    struct TEntry {
        Rtl::Intf<BaseRuntime::ItcSharedMemory> Region;
        std::chrono::steady_clock::time_point Created;
        std::uint8_t Complement[8];
        std::size_t Marker; // offset of the release marker's long, 0 without one
    };
    static bool IsDone(const TEntry& entry, std::chrono::steady_clock::time_point now);
    std::deque<TEntry> FEntries;
};

struct ThlvWireOptions {
    std::vector<std::string> AllowedProtocols{"iff"};
    // Asked after the client has answered the prompt; none means connections are accepted.
    std::function<bool()> AcceptsConnections;
    std::int32_t ReadTimeoutMs = hlvWire::ReadTimeoutMs;
    std::int32_t DisconnectDelayMs = hlvWire::DisconnectDelayMs;
};

class ThlvWireConnection : public IglosBoundThread {
public:
    // The connection does not own Socket; its owner closes it after Serve.
    ThlvWireConnection(int socket, IhlvCommandSink* sink, ThlvWireOptions options, std::uint32_t handle);
    ~ThlvWireConnection() override;
    ThlvWireConnection(const ThlvWireConnection&) = delete;
    ThlvWireConnection& operator=(const ThlvWireConnection&) = delete;

    // Greeting and protocol choice: the chosen protocol, or empty when the connection is to be closed.
    std::string Handshake();
    // The chunk protocol until the peer leaves, "LO  ", a fatal read error or Terminate. Ends the session.
    void Serve();
    // Asks the loop to end (any thread, an expired heartbeat included): pending waits are cut short.
    void Terminate() override;

    // One request, one reply: batches, the login check, the protocol's own commands, the sink for the rest.
    Rtl::Intf<BaseRuntime::ItcIFF> Handle(BaseRuntime::ItcIFF* request, int depth = 0);
    // Sends a reply on the socket or through shared memory; false when the connection is gone.
    bool SendReply(BaseRuntime::ItcIFF* reply);

    std::string HandleText() const { return hlvWire::HandleText(FHandle); }
    std::string SessionID() const { return FSessionID; }
    hlvWire::TshmStatus ShmStatus() const { return FShmStatus; }
    const ThlvShmHandleQueue& Mappings() const { return FMappings; }
    bool IsTerminated() const { return FTerminated; }

private:
    Rtl::Intf<BaseRuntime::ItcIFF> Negotiate(BaseRuntime::ItcIFF* request, hlvWire::TshmStatus wanted);
    Rtl::Intf<BaseRuntime::ItcIFF> RequestThroughMapping(BaseRuntime::ItcIFF* request, int depth);

    int FSocket;
    IhlvCommandSink* FSink;
    ThlvWireOptions FOptions;
    std::uint32_t FHandle;
    std::string FSessionID;
    hlvWire::TshmStatus FShmStatus = hlvWire::shmDisabled;
    ThlvShmHandleQueue FMappings;
    bool FLogoutRequested = false;
    std::atomic<bool> FTerminated{false};
    std::mutex FWaitLock;
    std::condition_variable FWake;
};

} // namespace Vantor4
