/*
 * Accepts TCP connections on the given addresses and runs each admitted one on a thread of its
 * own. Activate opens the sockets and starts one listener thread, which polls them together with a
 * wake-up pipe and the refused sockets, and also watches the login deadlines. A connection thread
 * that ends marks its peer as done and writes to the pipe, upon which the listener joins and frees
 * it. FPeersLock guards the peer list, the done marks and the options, while the list of refused
 * sockets belongs to the listener thread alone. Deactivate undoes all this in a fixed order,
 * listener first.
 */
#include "objectserver/server/haldTCPServer.h"

#include "objectserver/shared/haldError.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Vantor4 {

namespace {
// Takes literals only and looks up no names, so "localhost" fails. IPv4 is tried first; length
// receives the size of the matching structure, which bind needs, and is left unset on failure.
bool ParseAddress(const std::string& text, sockaddr_storage& address, socklen_t& length, std::uint16_t port)
{
    address = {};
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    if (::inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        length = sizeof(sockaddr_in);
        return true;
    }
    address = {};
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    if (::inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// Asks the socket itself, which is the way to learn a port the system chose; 0 when that fails.
std::uint16_t PortOf(int socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port);
    return 0;
}
} // namespace

ThaldTCPServer::ThaldTCPServer(std::uint16_t port, std::vector<std::string> addresses,
                               std::shared_ptr<const ThlvConnectionOptions> options)
    : FPort(port), FAddresses(addresses.empty() ? std::vector<std::string>{"127.0.0.1"} : std::move(addresses)),
      FOptions(std::move(options))
{
}

// The threads hold a pointer to this object, so they must all be joined before its members go.
ThaldTCPServer::~ThaldTCPServer() { Deactivate(); }

// The login check and later accepts see the new options. Refuse copies the pointer under the same
// lock, so the object it works with survives a swap.
void ThaldTCPServer::SetOptions(std::shared_ptr<const ThlvConnectionOptions> options)
{
    std::lock_guard lock(FPeersLock);
    FOptions = std::move(options);
}

bool ThaldTCPServer::IsAddress(const std::string& text)
{
    sockaddr_storage address;
    socklen_t length;
    return ParseAddress(text, address, length, 0);
}

// Safe to repeat: the list is emptied and the pipe ends are set to -1, which also turns a later
// Wake into a no-op. It must not run while the listener thread still polls these descriptors.
void ThaldTCPServer::CloseListeners()
{
    for (int listener : FListeners)
        ::close(listener);
    FListeners.clear();
    for (int& fd : FWake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// Either everything is open and the listener runs, or an exception leaves and nothing stays open.
// Calling it on an active server does nothing.
void ThaldTCPServer::Activate()
{
    if (FActive)
        return;
    // With port 0 and two addresses, the first bind may yield 49200; port then holds 49200 and the
    // second address is bound to that as well.
    std::uint16_t port = FPort;
    for (const auto& text : FAddresses) {
        sockaddr_storage address;
        socklen_t length;
        if (!ParseAddress(text, address, length, port)) {
            CloseListeners();
            throw Rtl::Exception("Invalid listening address \"" + text + "\".");
        }
        int listener = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0) {
            // Saved first, because the close calls that follow may overwrite errno.
            const int error = errno;
            CloseListeners();
            throw Rtl::Exception("Could not create a socket for " + text + ": " + std::strerror(error));
        }
        // Lets a restarted server bind its port while old connections linger in TIME_WAIT.
        int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (address.ss_family == AF_INET6)
            ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, SOMAXCONN) != 0) {
            const int error = errno;
            ::close(listener);
            CloseListeners();
            throw Rtl::Exception("Could not bind socket to " + text + " port " + std::to_string(port) + ": " +
                                 std::strerror(error));
        }
        FListeners.push_back(listener);
        // A port the system chose is used for the further addresses too.
        if (port == 0)
            port = PortOf(listener);
    }
    // Non-blocking at both ends: the listener reads until the pipe is empty, and a connection
    // thread must not hang on a full one.
    if (::pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int error = errno;
        CloseListeners();
        throw Rtl::Exception(std::string("Could not create the server's wake-up pipe: ") + std::strerror(error));
    }
    // An earlier Deactivate leaves this true, so it has to be cleared before the thread starts, or
    // Listen would return at once.
    FStopping = false;
    try {
        FListener = std::thread([this] { Listen(); });
    } catch (const std::system_error& e) {
        // No thread, no server: nothing may stay open behind a failed start.
        CloseListeners();
        throw Rtl::Exception(std::string("Could not start the server's listener: ") + e.what());
    }
    FBoundPort = port;
    FActive = true;
}

void ThaldTCPServer::Wake()
{
    if (FWake[1] >= 0) {
        const char c = 0;
        // The result may be ignored: if the pipe is full, the bytes already in it will wake the
        // listener just as well.
        [[maybe_unused]] auto written = ::write(FWake[1], &c, 1);
    }
}

void ThaldTCPServer::Listen()
{
    std::vector<pollfd> fds;
    std::vector<int> ready;
    while (!FStopping) {
        // The set is rebuilt in each round, as the refused sockets change. Index 0 is the pipe,
        // the listeners follow, and the refused sockets start at firstRefused.
        fds.clear();
        fds.push_back({FWake[0], POLLIN, 0});
        for (int listener : FListeners)
            fds.push_back({listener, POLLIN, 0});
        const std::size_t firstRefused = fds.size();
        for (const auto& refused : FRefused)
            fds.push_back({refused.Socket, POLLIN, 0});
        int timeout = CheckLoginDeadlines();
        const auto now = std::chrono::steady_clock::now();
        for (const auto& refused : FRefused) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(refused.Until - now).count();
            // The cast drops fractions, so one is added: 1.5 ms left gives a wait of 2, not 1, and
            // poll does not return just before the time is up.
            const int wait = static_cast<int>(std::clamp<std::int64_t>(left + 1, 0, 60000));
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        const int count = ::poll(fds.data(), fds.size(), timeout);
        if (count < 0 && errno != EINTR)
            break;
        if (FStopping)
            break;
        if (count <= 0) {
            // Nothing is readable here, so this merely closes the refused sockets whose time has
            // run out.
            ServeRefused({});
            continue;
        }
        if (fds[0].revents) {
            char buffer[64];
            // Many threads may have ended since the last round; all their bytes are taken out at
            // once, as a single Reap deals with every finished peer.
            while (::read(FWake[0], buffer, sizeof buffer) > 0) {
            }
            Reap();
        }
        ready.clear();
        for (std::size_t i = firstRefused; i < fds.size(); ++i)
            if (fds[i].revents)
                ready.push_back(fds[i].fd);
        // Done before accepting, because a descriptor closed here may be handed out again for a
        // new connection, which the ready list must not be taken to mean.
        ServeRefused(ready);
        for (std::size_t i = 1; i < firstRefused; ++i)
            if (fds[i].revents & POLLIN)
                Accept(fds[i].fd);
    }
    for (const auto& refused : FRefused)
        ::close(refused.Socket);
    FRefused.clear();
}

// Returns the milliseconds to wait for the nearest deadline, at most 60000, or -1 when none is
// pending, which poll takes as no time limit. A LoginTimeoutMs of 0 or less switches the check
// off.
int ThaldTCPServer::CheckLoginDeadlines()
{
    std::lock_guard lock(FPeersLock);
    const auto now = std::chrono::steady_clock::now();
    std::int64_t next = -1;
    for (const auto& peer : FPeers) {
        ThlvConnectionThread& connection = *peer->Connection;
        if (peer->Done || connection.IsStopped())
            continue;
        if (FOptions && FOptions->LoginTimeoutMs <= 0)
            continue;
        auto deadline = connection.LoginDeadline();
        // A late connection is handled in two steps: LoginTimedOut is called once the deadline has
        // passed, and a later pass calls Terminate if the disconnect delay has gone by as well.
        // With a delay of 500, that is from 500 ms after the deadline.
        if (connection.LoginTimeOutPassed()) {
            // Its thread answers and ends the connection itself; one stuck in a write is ended from here.
            deadline += std::chrono::milliseconds(FOptions ? std::max(FOptions->DisconnectDelayMs, 0) : 0);
            if (deadline <= now) {
                connection.Terminate();
                continue;
            }
        } else if (connection.IsLoggedIn()) {
            continue;
        } else if (deadline <= now) {
            connection.LoginTimedOut();
            continue;
        }
        const std::int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        next = next < 0 ? left : std::min(next, left);
    }
    return static_cast<int>(std::min<std::int64_t>(next, 60000));
}

// Takes over the socket, which is either closed here or kept in FRefused. It takes FPeersLock
// itself, so Accept calls it after letting go of the lock.
void ThaldTCPServer::Refuse(int socket, const std::string& reason, const std::string& peer)
{
    std::shared_ptr<const ThlvConnectionOptions> options;
    {
        std::lock_guard lock(FPeersLock);
        options = FOptions;
    }
    ++FRefusedCount;
    auto record = haldError::LogError(E_HALD_NoConnectionsAllowed, reason, peer);
    // The handshake as far as the peer's answer, then the refusal where a client looks for it; nothing is read
    // and no thread is spent.
    const std::string text = "halvern=" + (options ? options->Version : std::string(hlvWire::ProtocolVersion)) +
                             "\r\niff\r\nEnter protocol: " + record->GetFormat()->AsText() + "\r\n";
    // Runs on the listener thread, so it must not wait for a slow peer; MSG_NOSIGNAL keeps a peer
    // that has already gone from raising SIGPIPE.
    [[maybe_unused]] auto sent = ::send(socket, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(socket, SHUT_WR);
    // Closed at once, a socket with unread input would be reset and the peer could lose the record: it stays
    // open until the peer closes, or a short while.
    const std::int32_t lingerMs = options ? std::max(options->DisconnectDelayMs, 0) : hlvWire::DisconnectDelayMs;
    // Bounds the descriptors that refused peers can hold: beyond MaxLingering the socket is closed
    // without the wait.
    if (FRefused.size() >= MaxLingering) {
        ::close(socket);
        return;
    }
    FRefused.push_back({socket, std::chrono::steady_clock::now() + std::chrono::milliseconds(lingerMs)});
}

// Reads and discards what ready sockets have received. A socket is closed when its time is up, the
// peer has closed (0) or an error occurs; running out of data for now keeps it.
void ThaldTCPServer::ServeRefused(const std::vector<int>& ready)
{
    const auto now = std::chrono::steady_clock::now();
    for (auto it = FRefused.begin(); it != FRefused.end();) {
        bool done = it->Until <= now;
        if (!done && std::find(ready.begin(), ready.end(), it->Socket) != ready.end()) {
            char buffer[4096];
            for (;;) {
                const ssize_t got = ::recv(it->Socket, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0)
                    continue;
                if (got < 0 && errno == EINTR)
                    continue;
                done = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
        }
        if (done) {
            ::close(it->Socket);
            it = FRefused.erase(it);
        } else {
            ++it;
        }
    }
}

// Counting, checking and adding the peer happen under one hold of the lock, so the limits are
// compared with a list that cannot change in between.
void ThaldTCPServer::Accept(int listener)
{
    const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0)
        return;
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::string refusal;
    {
        std::lock_guard lock(FPeersLock);
        std::size_t live = 0, unauthenticated = 0;
        for (const auto& peer : FPeers) {
            // A finished peer not yet reaped takes up no place. With a limit of 1024, the
            // connection arriving while 1024 are live is refused.
            if (peer->Done)
                continue;
            ++live;
            unauthenticated += peer->Connection->IsLoggedIn() ? 0 : 1;
        }
        const std::size_t maxConnections = FOptions ? FOptions->MaxConnections : hlvWire::MaxConnections;
        const std::size_t maxUnauthenticated =
            FOptions ? FOptions->MaxUnauthenticated : hlvWire::MaxUnauthenticatedConnections;
        if (live >= maxConnections) {
            refusal = "Too many connections (" + std::to_string(maxConnections) + ").";
        } else if (unauthenticated >= maxUnauthenticated) {
            refusal = "Too many connections not logged in (" + std::to_string(maxUnauthenticated) + ").";
        } else {
            auto peer = std::make_unique<TPeer>();
            // Handles stay unique among the live connections: the counter would have to wrap past every one of
            // them.
            peer->Connection = std::make_unique<ThlvConnectionThread>(socket, ++FNextHandle, FOptions);
            // The peer lives on the heap, so this pointer stays valid when the list changes or its
            // owner is moved to another list; it is freed only after its thread is joined.
            TPeer* raw = peer.get();
            FPeers.push_back(std::move(peer));
            try {
                raw->Thread = std::thread([this, raw] {
                    raw->Connection->Run();
                    {
                        std::lock_guard ended(FPeersLock);
                        // Set before the wake-up, or the listener could look too early and leave
                        // the thread unjoined until something else woke it. Setting it under the
                        // lock keeps WaitForConnectionCount from missing the change.
                        raw->Done = true;
                    }
                    FPeerEnded.notify_all();
                    Wake();
                });
                return;
            } catch (const std::system_error& e) {
                // Without a thread there is no connection: it goes, and its socket with it.
                FPeers.pop_back();
                haldError::LogError(E_HALD_UnexpectedException, std::string("No thread for a connection: ") + e.what());
                return;
            }
        }
    }
    Refuse(socket, refusal, ThlvEndpoints::OfSocket(socket).PeerAddress);
}

// Finished peers are moved out under the lock but joined and freed without it, so that counting
// connections does not wait for sessions to close.
void ThaldTCPServer::Reap()
{
    std::list<std::unique_ptr<TPeer>> ended;
    {
        std::lock_guard lock(FPeersLock);
        for (auto it = FPeers.begin(); it != FPeers.end();) {
            if ((*it)->Done) {
                ended.push_back(std::move(*it));
                it = FPeers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& peer : ended)
        peer->Thread.join();
    // Freeing a connection closes its session.
    ended.clear();
}

// The order matters. With the listener joined first, no peer can be added and its descriptors can
// be closed. Connections are then told to end, all before the first join, so that they wind down
// side by side.
void ThaldTCPServer::Deactivate()
{
    if (!FActive)
        return;
    FStopping = true;
    Wake();
    if (FListener.joinable())
        FListener.join();
    for (int listener : FListeners)
        ::close(listener);
    FListeners.clear();
    std::list<std::unique_ptr<TPeer>> peers;
    {
        std::lock_guard lock(FPeersLock);
        // The list is taken out because joining under the lock would deadlock: an ending thread
        // needs the lock to set its mark.
        peers.swap(FPeers);
    }
    for (auto& peer : peers)
        peer->Connection->Terminate();
    for (auto& peer : peers)
        if (peer->Thread.joinable())
            peer->Thread.join();
    peers.clear();
    // The pipe is closed last, since ending connection threads still write to it.
    CloseListeners();
    FBoundPort = 0;
    FActive = false;
}

std::size_t ThaldTCPServer::UnauthenticatedCount()
{
    std::lock_guard lock(FPeersLock);
    std::size_t count = 0;
    for (const auto& peer : FPeers)
        count += peer->Done || peer->Connection->IsLoggedIn() ? 0 : 1;
    return count;
}

std::size_t ThaldTCPServer::ConnectionCount()
{
    std::lock_guard lock(FPeersLock);
    std::size_t count = 0;
    for (const auto& peer : FPeers)
        count += peer->Done ? 0 : 1;
    return count;
}

// The count is checked at once, again whenever a connection thread ends, and a last time when the
// bound runs out; that last result is what is returned.
bool ThaldTCPServer::WaitForConnectionCount(std::size_t count, std::chrono::milliseconds bound)
{
    std::unique_lock lock(FPeersLock);
    return FPeerEnded.wait_for(lock, bound, [&] {
        std::size_t live = 0;
        for (const auto& peer : FPeers)
            live += peer->Done ? 0 : 1;
        return live == count;
    });
}

} // namespace Vantor4
