#pragma once
// A scripted client of the object server for tests and benchmarks: a blocking socket on 127.0.0.1 that reads
// the greeting, chooses the chunk protocol, logs in and sends requests one at a time.

#include "foundation/util/iff/tcIFF.h"
#include "objectserver/server/hlvWireProtocol.h"
#include "objectserver/shared/pirnUtil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace ServerTest {

using BaseRuntime::CotcError;
using BaseRuntime::CotcIFF;
using BaseRuntime::ItcIFF;
using BaseRuntime::esSuccess;
using Rtl::Intf;

// A client socket on 127.0.0.1.
class TClient {
public:
    explicit TClient(std::uint16_t port)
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
    ~TClient() { ::close(FSocket); }
    std::string Receive(std::size_t n)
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
    std::string Line()
    {
        std::string line;
        for (std::string c = Receive(1); !c.empty(); c = Receive(1)) {
            line += c;
            if (c == "\n")
                return line;
        }
        return line + "<closed>";
    }
    void Send(const std::string& bytes) { Vantor4::hlvWire::WriteAll(FSocket, bytes.data(), bytes.size()); }
    void Greet()
    {
        EXPECT_EQ(Line(), "halvern=5.3.11\r\n");
        EXPECT_EQ(Line(), "iff\r\n");
        EXPECT_EQ(Receive(16), "Enter protocol: ");
        Send("iff\n");
        EXPECT_EQ(Line(), "OK\r\n");
    }
    Intf<ItcIFF> Ask(const char* header) { return Request(CotcIFF::CreateInstance(header).get()); }
    // Sends a request and reads its reply (nil when none came within 5 s).
    Intf<ItcIFF> Request(ItcIFF* request)
    {
        Send(Vantor4::pirnUtil::ChunkBytes(request));
        Intf<ItcIFF> reply;
        auto status = Vantor4::pirnUtil::TCPIPReadIFF(FSocket, reply, 5000);
        EXPECT_EQ(status->GetSeverity(), esSuccess) << status->GetMessage();
        return reply;
    }
    // "LI  " with a user name and a password; the session identifier, or empty when refused.
    std::string Login(const std::string& user, const std::string& password)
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
    // An unknown chunk: every processor answers "bad command".
    std::string Probe()
    {
        auto reply = Ask("QQQQ");
        return reply && reply->GetHeader() == "EMSG" ? CotcError::CreateFromIFF(reply.get())->GetMessage() : "";
    }
    bool Closed()
    {
        char c;
        return ::recv(FSocket, &c, 1, 0) == 0;
    }
    std::uint16_t LocalPort()
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    bool Connected = false;

private:
    int FSocket = -1;
};


} // namespace ServerTest
