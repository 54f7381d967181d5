// The object server's request reader on arbitrary bytes: the chunk loop of one connection (chunk frames,
// damaged headers, the send paths), then the shared-memory reader on the same
// bytes placed in a region. Nothing may crash, hang or leak.
#include "objectserver/server/hlvConnectionThread.h"
#include "objectserver/shared/pirnUtil.h"

#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

using namespace BaseRuntime;
using namespace Vantor4;

namespace {

// Answers "ECHO" with the request, every other chunk with "bad command".
class TFuzzProcessor : public Rtl::TInterfacedObject, public IcpiInterchangeFileFormat {
    TN_CLASS(TFuzzProcessor, Rtl::TInterfacedObject, IcpiInterchangeFileFormat)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void ProcessCommand(IhlvConnectionThread&, ItcIFF* request, Rtl::Intf<ItcIFF>& reply) override
    {
        if (request->GetHeader() == "ECHO")
            reply = request->Clone();
        else
            reply = cpi::Reply(CohaldError::CreateInstance(E_CPI_BadCommand, request->GetHeader()).get());
    }
};

void ServeBytes(const std::uint8_t* data, std::size_t size)
{
    int fd[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0)
        return;
    // The peer: chooses the chunk protocol, sends the input, and reads every reply until the server closes.
    std::thread peer([&] {
        std::string bytes = "iff\n";
        bytes.append(reinterpret_cast<const char*>(data), size);
        hlvWire::WriteAll(fd[1], bytes.data(), bytes.size());
        ::shutdown(fd[1], SHUT_WR);
        char buffer[65536];
        while (::recv(fd[1], buffer, sizeof buffer, 0) > 0) {
        }
    });
    auto options = std::make_shared<ThlvConnectionOptions>();
    options->ChunkProcessor = Rtl::Intf<IcpiInterchangeFileFormat>(
        static_cast<IcpiInterchangeFileFormat*>(Rtl::New<TFuzzProcessor>()));
    options->ReadTimeoutMs = 2000;
    options->DisconnectDelayMs = 0;
    {
        ThlvConnectionThread connection(fd[0], 1, options);
        connection.Run();
    }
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
