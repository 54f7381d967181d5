#pragma once
// The controller link: one frame format on every channel of the plate instrument's controller (a 16-bit
// message type, a 16-bit body length, both big-endian, and the body), and the client socket that writes and
// reads those frames. Every socket failure becomes an exception carrying the WinSock error number and its
// fixed English text, whatever the operating system reported.

#include "instrument/controller/IaBuildPolicy.h"
#include "platform/rtl/Exceptions.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace TN_IA_NAMESPACE {

class EIaSocketError : public Rtl::Exception {
public:
    EIaSocketError(int errorCode, std::string message) : Rtl::Exception(std::move(message)), ErrorCode(errorCode) {}
    const char* ClassName() const override { return "EIaSocketError"; }
    int ErrorCode;
};

class EIaSocketTimeoutError : public EIaSocketError {
public:
    explicit EIaSocketTimeoutError(std::string message = "Connection timed out")
        : EIaSocketError(10060, std::move(message)) {}
    const char* ClassName() const override { return "EIaSocketTimeoutError"; }
};

TN_DECLARE_EXCEPTION(EIaJQNProtocolError, Rtl::Exception);

struct TIaSocketMessage {
    std::uint32_t MsgType = 0;
    std::string Msg;
};

class TIaSocket {
public:
    TIaSocket() = default;
    ~TIaSocket();
    TIaSocket(const TIaSocket&) = delete;
    TIaSocket& operator=(const TIaSocket&) = delete;

    std::string IPAddr;
    int Port = 0;

    bool GetConnected() const { return FSocket.load() >= 0; }
#if defined(TN_IA_SERVICE_BUILD)
    // Blocking connect; raises the socket error of a failure (the socket is closed again).
    void SConnect();
#else
    // Blocking connect: the empty text on success, else the FormatSocketError text (the socket is closed again).
    std::string SConnect();
#endif
    // Connect within the time-out (seconds); raises on failure.
    void SConnect(int timeoutSeconds);
    // Shuts the socket down both ways, then closes it: a call blocked on it in another thread ends with an error.
    void SClose();
    // Shuts the socket down both ways and keeps it: a call blocked on it in another thread ends with an error,
    // and the number stays ours until SClose, so that thread never reaches another connection's socket.
    void SShutdown();
    // Takes over a connected stream socket made elsewhere (one end of a socket pair, say): frames are then
    // written and read on it as on a connection of our own, and SClose closes it.
    void Adopt(int fd);

    void SendMessage(std::uint32_t msgType, const std::string& msg);
    void SendMessage(const TIaSocketMessage& message) { SendMessage(message.MsgType, message.Msg); }
    void RecvMessage(TIaSocketMessage& message);
    // Waits until a frame begins to arrive (both values 0: without limit), then reads it whole.
    void RecvMessageWithTimeout(int seconds, int microseconds, TIaSocketMessage& message);
    // Sends the request and reads the reply, which must carry the same message type; returns its body.
    std::string TransmitMessage(std::uint32_t msgType, const std::string& msg, std::string& reply, int timeoutSeconds);

    static std::string GetSocketErrorStr(int code);
#if !defined(TN_IA_SERVICE_BUILD)
    static std::string FormatSocketError(int code);
#endif
    // Raises the time-out class for 10060, else EIaSocketError, both carrying the number.
    [[noreturn]] static void RaiseSocketError(int code);
    // The WinSock number for an errno value of the socket layer.
    static int WinSockCode(int error);

    // What every connect consults first: a WinSock number that the connect to this address ends with, or 0 to
    // connect for real. Tests give results that loopback cannot produce (an unreachable host).
    using TConnectResultHook = int (*)(const std::string& ipAddr, int port);
    static inline std::atomic<TConnectResultHook> ConnectResultHook{nullptr};

private:
    struct Address;
    void SetSocketAddress(Address& address);
    void CreateSocket();
    // Address, socket and connect: 0, or the WinSock number of the failure (the socket still open).
    int ConnectCode();
    int InjectedConnectResult() const;
    void ConnectSocketWithTimeout(int timeoutSeconds);
    void ReadExactly(char* buffer, std::size_t count);

    std::atomic<int> FSocket{-1};
};

} // namespace TN_IA_NAMESPACE
