#pragma once
// A UDP socket on a free loopback port that collects the datagrams sent to it, for the syslog tests.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace UtilTest {

class UdpReceiver {
public:
    UdpReceiver() {
        FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (FSocket < 0) throw std::runtime_error("socket");
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
        socklen_t len = sizeof a;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
    }
    ~UdpReceiver() { ::close(FSocket); }
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    std::uint16_t Port() const { return FPort; }

    // The next datagram, or false when none comes within the time.
    bool Receive(std::string& datagram, int timeoutMs = 2000) {
        pollfd p{FSocket, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[65536];
        const ssize_t n = ::recv(FSocket, buf, sizeof buf, 0);
        if (n < 0) return false;
        datagram.assign(buf, static_cast<std::size_t>(n));
        return true;
    }

private:
    int FSocket = -1;
    std::uint16_t FPort = 0;
};

} // namespace UtilTest
