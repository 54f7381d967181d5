/*
 * Opens a TCP connection to a server on the loopback interface and moves it from text lines to
 * binary chunks. The constructor completes the login, so an object that exists is ready for Ask,
 * which blocks until the reply is in. Requests are composed with the free functions, whose results
 * can be nested as parts of a larger chunk.
 */
#pragma once
// What the object-server benchmarks share: a chunk client on a socket of its own (greeting, login with the
// account's user name and password, then one request and its reply at a time) and small chunk builders.

#include "foundation/util/iff/tcIFF.h"
#include "objectserver/server/hlvWireProtocol.h"
#include "objectserver/shared/pirnUtil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace BenchSupport {

class TRawChunkClient {
public:
    TRawChunkClient(std::uint16_t port, const std::string& user, const std::string& password)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(FSocket);
            throw std::runtime_error("cannot connect");
        }
        std::string line;
        Vantor4::hlvWire::ReadLine(FSocket, line, 5000); // halvern=...
        Vantor4::hlvWire::ReadLine(FSocket, line, 5000); // iff
        char prompt[16];
        // The prompt is taken by count, not by line: MSG_WAITALL waits for all 16 bytes, and a
        // smaller count means the connection ended or failed.
        if (::recv(FSocket, prompt, sizeof prompt, MSG_WAITALL) != sizeof prompt)
            throw std::runtime_error("no protocol prompt");
        Vantor4::hlvWire::WriteLine(FSocket, "iff");
        // Takes the server's answer line off the socket; left there, its text would be read as the
        // start of the login reply.
        Vantor4::hlvWire::ReadLine(FSocket, line, 5000);
        auto login = BaseRuntime::CotcIFF::CreateInstance("LI  ");
        login->SetNextLPString(user);
        login->SetNextLPString(password);
        if (Ask(login.get())->GetHeader() != "SNID")
            throw std::runtime_error("login refused");
    }
    ~TRawChunkClient() { ::close(FSocket); }
    // A copy would close the same descriptor a second time.
    TRawChunkClient(const TRawChunkClient&) = delete;
    TRawChunkClient& operator=(const TRawChunkClient&) = delete;

    // Replies are paired with requests by order alone, so calls on one client must not overlap.
    Rtl::Intf<BaseRuntime::ItcIFF> Ask(BaseRuntime::ItcIFF* request)
    {
        const std::string bytes = Vantor4::pirnUtil::ChunkBytes(request);
        Vantor4::hlvWire::WriteAll(FSocket, bytes.data(), bytes.size());
        Rtl::Intf<BaseRuntime::ItcIFF> reply;
        auto status = Vantor4::pirnUtil::TCPIPReadIFF(FSocket, reply, 30000);
        // A missing reply throws too, so callers can use the result without a null check.
        if (status->GetSeverity() > BaseRuntime::esInformational || !reply)
            throw std::runtime_error(status->GetMessage());
        return reply;
    }

private:
    int FSocket = -1;
};

inline Rtl::Intf<BaseRuntime::ItcIFF> Chunk(const std::string& name,
                                            std::initializer_list<Rtl::Intf<BaseRuntime::ItcIFF>> parts)
{
    auto chunk = BaseRuntime::CotcIFF::CreateInstance(name);
    // Parts are appended in list order; an empty list gives a chunk with no children.
    for (const auto& part : parts)
        chunk->SetNextChunk(part.get());
    return chunk;
}

inline Rtl::Intf<BaseRuntime::ItcIFF> Raw(const std::string& name, const std::string& text)
{
    auto chunk = BaseRuntime::CotcIFF::CreateInstance(name);
    chunk->SetNextString(text);
    return chunk;
}

inline Rtl::Intf<BaseRuntime::ItcIFF> Letter(const std::string& name, char letter)
{
    auto chunk = BaseRuntime::CotcIFF::CreateInstance(name);
    chunk->SetNextChar(letter);
    return chunk;
}

} // namespace BenchSupport
