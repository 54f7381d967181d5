#include "instrument/controller/IaSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace TN_IA_NAMESPACE {

struct TIaSocket::Address {
    sockaddr_in In{};
};

namespace {

struct CodeText {
    int Code;
    const char* Text;
};
constexpr CodeText kTexts[] = {
    {10004, "Interrupted system call"}, {10009, "Bad file number"}, {10013, "Permission denied"},
    {10014, "Bad address"}, {10022, "Invalid argument"}, {10024, "Too many open files"},
    {10035, "Operation would block"}, {10036, "Operation now in progress"},
    {10037, "Operation already in progress"}, {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"}, {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"}, {10042, "Protocol not available"},
    {10043, "Protocol not supported"}, {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"}, {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"}, {10048, "Address already in use"},
    {10049, "Can't assign requested address"}, {10050, "Network is down"}, {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"}, {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"}, {10055, "No buffer space available"},
    {10056, "Socket is already connected"}, {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"}, {10059, "Too many references: can't splice"},
    {10060, "Connection timed out"}, {10061, "Connection refused"}, {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"}, {10064, "Host is down"}, {10065, "No route to host"},
    {10066, "Directory not empty"}, {10067, "Too many processes"}, {10068, "Too many users"},
    {10069, "Disc quota exceeded"}, {10070, "Stale NFS file handle"}, {10071, "Too many levels of remote in path"},
    {10091, "Network sub-system is unusable"}, {10092, "WinSock DLL cannot support this application"},
    {10093, "WinSock not initialized"}, {11001, "Host not found"}, {11002, "Non-authoritative host not found"},
    {11003, "Non-recoverable error"}, {11004, "No Data"},
};

[[noreturn]] void RaiseLast() { TIaSocket::RaiseSocketError(TIaSocket::WinSockCode(errno)); }

} // namespace

int TIaSocket::WinSockCode(int error) {
    switch (error) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: case ENFILE: return 10024;
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    // A peer that went away while data was still being written is a connection abort for the callers.
    case ECONNABORTED: case EPIPE: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    default: return 10022;
    }
}

std::string TIaSocket::GetSocketErrorStr(int code) {
    for (const CodeText& t : kTexts)
        if (t.Code == code) return t.Text;
    return "Not a WinSock error";
}

#if defined(TN_IA_SERVICE_BUILD)
void TIaSocket::RaiseSocketError(int code) {
    const std::string text = "WINSOCK ERROR " + std::to_string(code) + ": " + GetSocketErrorStr(code);
    if (code == 10060) throw EIaSocketTimeoutError(text);
    throw EIaSocketError(code, text);
}
#else
std::string TIaSocket::FormatSocketError(int code) {
    const std::string text = GetSocketErrorStr(code);
    std::vector<char> buffer(text.size() + 64);
    std::snprintf(buffer.data(), buffer.size(), "%d, WINSOCK ERROR %d: %s", code, code, text.c_str());
    return buffer.data();
}

void TIaSocket::RaiseSocketError(int code) {
    if (code == 10060) throw EIaSocketTimeoutError();
    throw EIaSocketError(code, FormatSocketError(code));
}
#endif

int TIaSocket::InjectedConnectResult() const {
    const TConnectResultHook hook = ConnectResultHook.load();
    return hook ? hook(IPAddr, Port) : 0;
}

TIaSocket::~TIaSocket() { SClose(); }

void TIaSocket::SetSocketAddress(Address& address) {
    if (Port == 0) throw Rtl::Exception("TIaSocket error: no Port specified");
    if (IPAddr.empty()) throw Rtl::Exception("TIaSocket error: no IP Address specified");
    address.In = {};
    address.In.sin_family = AF_INET;
    address.In.sin_port = htons(static_cast<std::uint16_t>(Port));
    if (::inet_pton(AF_INET, IPAddr.c_str(), &address.In.sin_addr) == 1) return;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(IPAddr.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        if (found) ::freeaddrinfo(found);
        RaiseSocketError(rc == EAI_AGAIN ? 11002 : rc == EAI_FAIL ? 11003 : rc == EAI_SYSTEM ? WinSockCode(errno) : 11001);
    }
    address.In.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
}

void TIaSocket::CreateSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) RaiseLast();
    // Frames are small request/reply exchanges: they go out at once.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    FSocket = fd;
}

int TIaSocket::ConnectCode() {
    Address address;
    SetSocketAddress(address);
    CreateSocket();
    if (const int injected = InjectedConnectResult()) return injected;
    int rc;
    do {
        rc = ::connect(FSocket.load(), reinterpret_cast<sockaddr*>(&address.In), sizeof address.In);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : WinSockCode(errno);
}

#if defined(TN_IA_SERVICE_BUILD)
void TIaSocket::SConnect() {
    SClose();
    try {
        if (const int code = ConnectCode()) RaiseSocketError(code);
    } catch (...) {
        SClose();
        throw;
    }
}
#else
std::string TIaSocket::SConnect() {
    SClose();
    const int code = ConnectCode();
    if (code == 0) return {};
    SClose();
    return FormatSocketError(code);
}
#endif

void TIaSocket::ConnectSocketWithTimeout(int timeoutSeconds) {
    Address address;
    SetSocketAddress(address);
    CreateSocket();
    const int fd = FSocket.load();
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int code = InjectedConnectResult();
    if (code == 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address.In), sizeof address.In) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            code = WinSockCode(errno);
        } else {
            pollfd p{fd, POLLOUT, 0};
            int rc;
            do {
                rc = ::poll(&p, 1, timeoutSeconds <= 0 ? 0 : timeoutSeconds * 1000);
            } while (rc < 0 && errno == EINTR);
            if (rc == 0) {
                code = 10060;
            } else if (rc < 0) {
                code = WinSockCode(errno);
            } else {
                int error = 0;
                socklen_t len = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
                if (error) code = WinSockCode(error);
            }
        }
    }
    if (code) {
        SClose();
        RaiseSocketError(code);
    }
    ::fcntl(fd, F_SETFL, flags);
}

void TIaSocket::SConnect(int timeoutSeconds) {
    SClose();
    ConnectSocketWithTimeout(timeoutSeconds);
}

void TIaSocket::SClose() {
    const int fd = FSocket.exchange(-1);
    if (fd < 0) return;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

void TIaSocket::Adopt(int fd) {
    SClose();
    FSocket = fd;
}

void TIaSocket::SShutdown() {
    const int fd = FSocket.load();
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void TIaSocket::SendMessage(std::uint32_t msgType, const std::string& msg) {
    if (msg.size() >= 65536) throw EIaJQNProtocolError("Maximum request length exceeded");
    if (msgType > 65535) throw EIaJQNProtocolError("Maximum MsgType exceeded");
    std::string frame(msg.size() + 4, '\0');
    frame[0] = static_cast<char>(msgType >> 8);
    frame[1] = static_cast<char>(msgType);
    frame[2] = static_cast<char>(msg.size() >> 8);
    frame[3] = static_cast<char>(msg.size());
    std::memcpy(frame.data() + 4, msg.data(), msg.size());
    // The whole frame goes out: a frame cut short would leave the channel out of step with the controller.
    std::size_t done = 0;
    while (done < frame.size()) {
        const int fd = FSocket.load();
        if (fd < 0) RaiseSocketError(10038);
        const ssize_t n = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseLast();
        }
        done += static_cast<std::size_t>(n);
    }
}

void TIaSocket::ReadExactly(char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const int fd = FSocket.load();
        if (fd < 0) RaiseSocketError(10038);
        const ssize_t n = ::recv(fd, buffer + done, count - done, 0);
        if (n == 0) RaiseSocketError(10053);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseLast();
        }
        done += static_cast<std::size_t>(n);
    }
}

void TIaSocket::RecvMessage(TIaSocketMessage& message) {
    unsigned char head[4];
    ReadExactly(reinterpret_cast<char*>(head), 4);
    message.MsgType = (std::uint32_t(head[0]) << 8) | head[1];
    const std::size_t length = (std::size_t(head[2]) << 8) | head[3];
    message.Msg.assign(length, '\0');
    if (length) ReadExactly(message.Msg.data(), length);
}

void TIaSocket::RecvMessageWithTimeout(int seconds, int microseconds, TIaSocketMessage& message) {
    const int fd = FSocket.load();
    if (fd < 0) RaiseSocketError(10038);
    const long long ms = seconds == 0 && microseconds == 0 ? -1
                                                           : static_cast<long long>(seconds) * 1000 +
                                                                 (static_cast<long long>(microseconds) + 999) / 1000;
    pollfd p{fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, ms < 0 ? -1 : static_cast<int>(std::min<long long>(ms, 0x7FFFFFFF)));
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) RaiseLast();
    if (rc == 0) RaiseSocketError(10060);
    RecvMessage(message);
}

std::string TIaSocket::TransmitMessage(std::uint32_t msgType, const std::string& msg, std::string& reply,
                                       int timeoutSeconds) {
    SendMessage(msgType, msg);
    TIaSocketMessage answer;
    RecvMessageWithTimeout(timeoutSeconds, 0, answer);
    if (answer.MsgType != msgType) {
        char text[128];
        std::snprintf(text, sizeof text, "MsgType Error on port %d: MsgType #%u sent but #%u received", Port, msgType,
                      answer.MsgType);
        throw EIaJQNProtocolError(text);
    }
    reply = answer.Msg;
    return reply;
}

} // namespace TN_IA_NAMESPACE
