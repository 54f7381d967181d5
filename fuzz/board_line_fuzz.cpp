// The controller boards' link on arbitrary bytes: the input after its first byte is the boards' reply frames,
// each a 16-bit big-endian length and that many bytes, handed to the link's transaction one per receive (a length
// beyond the rest: the receive times out, as it does when the frames run out). The first byte picks who asks:
//   0  the CPU38 boot protocol: every query of the boot system (hardware, boot and application records,
//      memory blocks, sums, RAM test, EPLD version, network and production data, application search);
//   1  the same queries of the CPU51 board's boot system, its own records included;
//   2  the support connection: the peripheral bus and a slave controller attached under each protocol, its
//      memory, application and print information read;
//   3  the support link itself on its six channels, with attention frames.
// Nothing here opens a port: the frames stand in for the line.

#include "instrument/boards/BoardLink.h"
#include "instrument/boards/BoardTypes.h"
#include "instrument/boards/BootProtocol.h"
#include "instrument/boards/SupportConnection.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Boards;

namespace {

constexpr int MostReceives = 2048;

// A link whose receives hand out the input's frames.
class TFrameLink final : public LinkChannel {
public:
    TFrameLink(LinkKind kind, const std::uint8_t* data, std::size_t size)
        : LinkChannel(kind), FData(data), FSize(size) {}
    void CloseTransport() override {}
    bool IsSerial() const override { return false; }
    int ReplyTimeout(int, int extraMs) const override { return extraMs + 100; }
    void Discard() override {}
    int Send(const std::uint8_t* p, int n) override {
        if (n < 2 || n > kFrameMax || !p) std::abort(); // a request frame always has its head
        return 0;
    }
    int Receive(int capacity, std::uint8_t* buf, int) override {
        if (++FReceives > MostReceives || FAt + 2 > FSize) return Kind == LinkKind::Support ? lcSuppTimeout : lcTimeout;
        const std::size_t n = (std::size_t(FData[FAt]) << 8) | FData[FAt + 1];
        FAt += 2;
        if (n > FSize - FAt || n > std::size_t(capacity)) {
            FAt = FSize;
            return Kind == LinkKind::Support ? lcSuppTimeout : lcTimeout;
        }
        std::memcpy(buf, FData + FAt, n);
        FAt += n;
        return int(n);
    }
    void PollAttention() override {
        // An attention frame waiting is the next frame when it is one.
        if (FAt + 5 <= FSize && FData[FAt] == 0 && FData[FAt + 1] == 3) {
            if (TakeAttention(FData + FAt + 2, 3)) FAt += 5;
        }
    }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FAt = 0;
    int FReceives = 0;
};

TFrameLink* gLink = nullptr;

class TBoot final : public BootSession {
public:
    TBoot(bool cpu51, LinkChannel& link) : BootSession(cpu51), FLink(link) {}
    int Transact(const Bytes& request, std::uint8_t* reply, int capacity, int extraMs) override {
        const int n = FLink.Transaction(1, int(request.size()), request.data(), capacity, reply, extraMs);
        if (n > capacity) std::abort();
        return n;
    }

private:
    LinkChannel& FLink;
};

void Boot(bool cpu51, TFrameLink& link) {
    TBoot boot(cpu51, link);
    std::uint8_t block[2048];
    TargetHardwareInfo hw{};
    TargetInfoRecord info{};
    TTargetNetworkInfo net{};
    std::uint32_t value = 0;
    char epld[21] = {};
    boot.GetHardwareInfo(&hw);
    boot.GetBootSystemInfo(&info);
    boot.GetApplicationInfo(0x10000, &info);
    boot.ReadBlock(0x2000, sizeof block, block);
    boot.CalcSum(0x2000, 0x100, &value);
    boot.TestRam(0x3000, 0x100, &value);
    boot.ReadEpldVersion(epld);
    boot.GetNetworkInfo(&net);
    std::uint16_t v1 = 0, v2 = 0, v3 = 0;
    std::uint8_t f11[11], f9[9], f42[42];
    boot.ReadProduction(&v1, &v2, &v3, f11, f9, f42);
    boot.ReadPrdEprom(0, 64, block);
    const std::uint8_t pattern[] = "App-InfoApp-Info";
    std::uint32_t found[8] = {};
    boot.FindApplication(0, 16, pattern, 8, found);
    boot.ReadWord(20, &value);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    boot.FlashRanges(ranges);
    if (cpu51) {
        std::uint32_t address = 0;
        boot.BootInfoAddress(address);
        Cpu51HardwareInfo hw51{};
        boot.GetCpu51HardwareInfo(hw51);
        TCPU51_TargetApplicationInfo app{};
        boot.GetCpu51ApplicationInfo(address, &app);
    }
}

void Support() {
    std::uint8_t buffer[1024];
    SupportConnection c;
    const int channel = c.PercomOpen(3, 0, 0);
    std::int32_t channels[1] = {channel}, from = -1;
    c.PercomReceive(1, channels, buffer, &from, 0);
    if (channel >= 0) c.PercomClose(channel);
    for (int protocol : {0, 1, 2, 3}) {
        if (c.Attach(3, protocol == 1 ? 0 : 1, protocol) != 0) continue;
        c.ReadMemory(0x100, 300, buffer);
        c.GetApplicationInfo(buffer);
        c.GetPrintInfo(buffer);
        c.Detach();
    }
    if (c.Attach(3, 40, 3) == 0) {
        c.ReadMemory(0, 64, buffer);
        c.Detach();
    }
}

void Channels(TFrameLink& link) {
    std::uint8_t reply[kFrameMax];
    const std::uint8_t request[] = {4, 0, 100, 1, 0, 3};
    for (int channel = 1; channel <= 6; ++channel) {
        const int n = link.Transaction(channel, sizeof request, request, sizeof reply, reply, 0);
        if (n > int(sizeof reply)) std::abort();
        link.AttentionPending(channel);
    }
}

} // namespace

// The support connection's one way to the link.
extern "C" int TMB_Transaction(std::int32_t, std::int32_t channel, std::int32_t length, const std::uint8_t* request,
                               std::int32_t capacity, std::uint8_t* reply, std::int32_t extraMs) {
    if (!gLink) return lcNotOpen;
    return gLink->Transaction(channel, length, request, capacity, reply, extraMs);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The boards' fixed waits (after a reboot, a reattach) take no time here.
    ::setenv("TN_BOARD_WAIT_PERCENT", "0", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    switch (data[0] % 4) {
    case 0: {
        TFrameLink link(LinkKind::Boot, data + 1, size - 1);
        Boot(false, link);
        break;
    }
    case 1: {
        TFrameLink link(LinkKind::Cpu51, data + 1, size - 1);
        Boot(true, link);
        break;
    }
    case 2: {
        TFrameLink link(LinkKind::Support, data + 1, size - 1);
        gLink = &link;
        Support();
        gLink = nullptr;
        break;
    }
    case 3: {
        TFrameLink link(LinkKind::Support, data + 1, size - 1);
        Channels(link);
        break;
    }
    }
    // The serial framing of a request, on the same bytes.
    const Bytes framed = DleEncode(data, int(std::min<std::size_t>(size, kFrameMax)));
    if (framed.size() < 5) std::abort();
    return 0;
}
