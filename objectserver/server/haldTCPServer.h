#pragma once
// The daemon's TCP server: listening sockets on the configured addresses and port, a listener thread that
// accepts, and one thread per accepted connection running a ThlvConnectionThread. Deactivating closes the
// listening sockets, ends every connection (waits and reads are cut short) and joins all threads.
//
// Until a peer has logged in it is unchecked, so what it can hold is bounded: the listener ends connections
// whose login time-out has passed, and refuses (without a thread: the error record is written, the socket
// half-closed and kept a short while so that the peer reads it) a connection beyond the number of connections
// not logged in or beyond the total.

#include "objectserver/server/hlvConnectionThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Vantor4 {

class ThaldTCPServer {
public:
    // Refused sockets kept open at once so that their peers read the record; beyond it they close at once.
    static constexpr std::size_t MaxLingering = 256;

    // Addresses are IPv4 or IPv6 literals; none means 127.0.0.1. Port 0 lets the system choose a free port
    // (the same one on every address).
    ThaldTCPServer(std::uint16_t port, std::vector<std::string> addresses,
                   std::shared_ptr<const ThlvConnectionOptions> options);
    ~ThaldTCPServer();
    ThaldTCPServer(const ThaldTCPServer&) = delete;
    ThaldTCPServer& operator=(const ThaldTCPServer&) = delete;

    // Options take effect for the connections accepted from the next activation on.
    void SetOptions(std::shared_ptr<const ThlvConnectionOptions> options);
    // Binds, listens and starts accepting; raises Rtl::Exception when an address cannot be bound.
    void Activate();
    void Deactivate();
    bool IsActive() const { return FActive; }
    // The port listened on while active; 0 otherwise.
    std::uint16_t BoundPort() const { return FBoundPort; }
    std::uint16_t DefaultPort() const { return FPort; }
    // Connections whose threads still run.
    std::size_t ConnectionCount();
    // Of them, those not logged in.
    std::size_t UnauthenticatedCount();
    // Waits until ConnectionCount() is count, at most bound; whether it came to be.
    bool WaitForConnectionCount(std::size_t count, std::chrono::milliseconds bound);
    // Connections refused since the server was made.
    std::size_t RefusedCount() const { return FRefusedCount; }

    // True for an IPv4 or IPv6 literal.
    static bool IsAddress(const std::string& text);

private:
    struct TPeer {
        std::unique_ptr<ThlvConnectionThread> Connection;
        std::thread Thread;
        std::atomic<bool> Done{false};
    };
    struct TRefused {
        int Socket = -1;
        std::chrono::steady_clock::time_point Until;
    };
    void Listen();
    void Accept(int listener);
    // Answers a connection beyond the bounds with the record and lets it linger until the peer closes.
    void Refuse(int socket, const std::string& reason, const std::string& peer);
    // Ends the connections whose login time-out has passed; the time until the next one is due (-1: none).
    int CheckLoginDeadlines();
    // Drains and closes the refused sockets whose peer has closed or whose time is up.
    void ServeRefused(const std::vector<int>& ready);
    // Joins and frees the connections whose threads have ended.
    void Reap();
    void Wake();
    void CloseListeners();

    const std::uint16_t FPort;
    const std::vector<std::string> FAddresses;
    std::shared_ptr<const ThlvConnectionOptions> FOptions;
    std::atomic<bool> FActive{false};
    std::atomic<std::uint16_t> FBoundPort{0};
    std::vector<int> FListeners;
    int FWake[2] = {-1, -1};
    std::atomic<bool> FStopping{false};
    std::thread FListener;
    std::mutex FPeersLock;
    std::list<std::unique_ptr<TPeer>> FPeers;
    // Told whenever a connection's thread ends.
    std::condition_variable FPeerEnded;
    std::uint32_t FNextHandle = 0;
    // Owned by the listener thread.
    std::vector<TRefused> FRefused;
    std::atomic<std::size_t> FRefusedCount{0};
};

} // namespace Vantor4
