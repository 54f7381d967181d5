// The object server's request reader on arbitrary bytes: the chunk loop of one logged-in connection (chunk
// frames, batches, the protocol's own commands with damaged fields), then the shared-memory reader on the same
// bytes placed in a region. Nothing may crash, hang or leak.
#include "objectserver/server/hlvWireProtocol.h"
#include "objectserver/shared/pirnUtil.h"

#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

using namespace BaseRuntime;
using namespace Vantor4;

namespace {

class TFuzzSink : public IhlvCommandSink {
public:
    Rtl::Intf<ItcIFF> Login(ItcIFF*, std::string& sessionID) override
    {
        sessionID = "00000000000000000000000000000001";
        auto reply = CotcIFF::CreateInstance("SNID");
        reply->SetNextString(sessionID);
        return reply;
    }
    bool IsSessionValid(const std::string& sessionID) override { return !sessionID.empty(); }
    Rtl::Intf<ItcIFF> Execute(const std::string&, ItcIFF* request) override
    {
        return request->GetHeader() == "ECHO" ? request->Clone() : nullptr;
    }
    void EndSession(const std::string&) override {}
};

void ServeBytes(const std::uint8_t* data, std::size_t size)
{
    int fd[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0)
        return;
    // The peer: sends a login, then the input, and reads every reply until the server closes.
    std::thread peer([&] {
        auto login = CotcIFF::CreateInstance("LI  ");
        std::string bytes = pirnUtil::ChunkBytes(login.get());
        bytes.append(reinterpret_cast<const char*>(data), size);
        hlvWire::WriteAll(fd[1], bytes.data(), bytes.size());
        ::shutdown(fd[1], SHUT_WR);
        char buffer[65536];
        while (::recv(fd[1], buffer, sizeof buffer, 0) > 0) {
        }
    });
    TFuzzSink sink;
    ThlvWireOptions options;
    options.ReadTimeoutMs = 2000;
    options.DisconnectDelayMs = 0;
    {
        ThlvWireConnection connection(fd[0], &sink, options, 1);
        connection.Serve();
    }
    ::close(fd[0]);
    peer.join();
    ::close(fd[1]);
}

void ReadRegion(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 1 << 20)
        return;
    const std::string name = "hald_request_fuzz_" + std::to_string(::getpid());
    auto region = CotcSharedMemory::CreateInstance(name, static_cast<std::uint32_t>(size));
    region->Create();
    std::memcpy(region->GetData(), data, size);
    Rtl::Intf<ItcIFF> chunk;
    pirnUtil::ShmReadIFF(name, static_cast<std::uint32_t>(size), chunk);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ServeBytes(data, size);
    ReadRegion(data, size);
    return 0;
}
