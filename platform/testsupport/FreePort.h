#pragma once
// A loopback TCP port that nobody listens on now, for tests that must name a port before a server binds it (a
// configuration file of a program started as a process, a peer that refuses). The system chooses it (bind to
// port 0 and read it back), so a test never depends on a program's default port being free: a server started
// by hand on the same machine does not disturb it.
//
// Where the server itself can be told port 0 and asked for its port afterwards, prefer that: a port read here is
// free only until someone else takes it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace TnTest {

inline int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) throw std::runtime_error("no socket for a free port");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0;
    ::close(s);
    if (!ok) throw std::runtime_error("the system gave no free port");
    return ntohs(a.sin_port);
}

} // namespace TnTest
