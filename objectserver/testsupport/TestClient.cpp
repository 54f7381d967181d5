#include "objectserver/testsupport/TestClient.h"

#include "objectserver/server/hlvWireProtocol.h"
#include "objectserver/shared/pirnUtil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ServerTest {

TClient::TClient(std::uint16_t port)
{
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval timeout{5, 0};
    ::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    Connected = ::connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

TClient::~TClient() { ::close(FSocket); }

std::string TClient::Receive(std::size_t n)
{
    std::string bytes;
    while (bytes.size() < n) {
        char c[4096];
        ssize_t got = ::recv(FSocket, c, std::min(n - bytes.size(), sizeof c), 0);
        if (got <= 0)
            break;
        bytes.append(c, static_cast<std::size_t>(got));
    }
    return bytes;
}

std::string TClient::Line()
{
    std::string line;
    for (std::string c = Receive(1); !c.empty(); c = Receive(1)) {
        line += c;
        if (c == "\n")
            return line;
    }
    return line + "<closed>";
}

void TClient::Send(const std::string& bytes) { Vantor4::hlvWire::WriteAll(FSocket, bytes.data(), bytes.size()); }

void TClient::Greet()
{
    EXPECT_EQ(Line(), "halvern=5.3.11\r\n");
    EXPECT_EQ(Line(), "iff\r\n");
    EXPECT_EQ(Receive(16), "Enter protocol: ");
    Send("iff\n");
    EXPECT_EQ(Line(), "OK\r\n");
}

Intf<ItcIFF> TClient::Request(ItcIFF* request)
{
    Send(Vantor4::pirnUtil::ChunkBytes(request));
    Intf<ItcIFF> reply;
    auto status = Vantor4::pirnUtil::TCPIPReadIFF(FSocket, reply, 5000);
    EXPECT_EQ(status->GetSeverity(), esSuccess) << status->GetMessage();
    return reply;
}

std::string TClient::Login(const std::string& user, const std::string& password)
{
    auto request = CotcIFF::CreateInstance("LI  ");
    request->SetNextLPString(user);
    request->SetNextLPString(password);
    auto reply = Request(request.get());
    if (!reply || reply->GetHeader() != "SNID")
        return {};
    reply->Rewind();
    return reply->GetNextUPString();
}

std::string TClient::Probe()
{
    auto reply = Ask("QQQQ");
    return reply && reply->GetHeader() == "EMSG" ? CotcError::CreateFromIFF(reply.get())->GetMessage() : "";
}

bool TClient::Closed()
{
    char c;
    return ::recv(FSocket, &c, 1, 0) == 0;
}

bool TClient::WaitClosed()
{
    for (;;) {
        char c[4096];
        const ssize_t got = ::recv(FSocket, c, sizeof c, 0);
        if (got == 0)
            return true;
        if (got < 0)
            return errno == ECONNRESET;
    }
}

Intf<ItcIFF> TClient::Next()
{
    Intf<ItcIFF> reply;
    auto status = Vantor4::pirnUtil::TCPIPReadIFF(FSocket, reply, 5000);
    EXPECT_EQ(status->GetSeverity(), esSuccess) << status->GetMessage();
    return reply;
}

std::uint16_t TClient::LocalPort()
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

} // namespace ServerTest
