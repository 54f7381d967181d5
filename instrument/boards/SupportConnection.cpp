#include "instrument/boards/SupportConnection.h"

#include "instrument/boards/BoardImages.h"

#include <algorithm>
#include <chrono>
#include <cstring>

extern "C" int TMB_Transaction(std::int32_t handle, std::int32_t channel, std::int32_t length,
                               const std::uint8_t* request, std::int32_t capacity, std::uint8_t* reply,
                               std::int32_t extraMs);

namespace Boards {

namespace {
int Shifted(int result) { return result == 0 ? 0 : result - 10000; }

// Addresses of controller requests by protocol: how reads, writes (and files) and fills spell them.
enum class AddressUse { Read, Write, Fill };
void PutAddress(Bytes& b, int protocol, AddressUse use, std::uint32_t address) {
    if (protocol == 0) return PutU32(b, address);
    if (protocol == 2 || protocol == 3) return PutU16LE(b, address);
    if (protocol == 10 && use == AddressUse::Read) return PutU32(b, address);
    if (protocol == 10) return PutU32LE(b, address);
    PutU16(b, address);
}
} // namespace

int SupportConnection::Exchange(int channel, const Bytes& request, std::uint8_t* reply, int capacity) {
    int n = TMB_Transaction(LinkHandle, channel, static_cast<std::int32_t>(request.size()), request.data(), capacity,
                            reply, 1000);
    if (n < 0) return n;
    if (n < 1 || reply[0] != request[0]) return scReply;
    return n;
}

int SupportConnection::PercomOpen(std::int32_t slave, std::int32_t p1, std::int32_t p2) {
    Bytes req{2};
    if (slave >= 0 && slave <= 30) {
        req.push_back(static_cast<std::uint8_t>(slave));
        req.push_back(static_cast<std::uint8_t>(p1));
    } else {
        PutU32(req, static_cast<std::uint32_t>(slave));
        req.push_back(static_cast<std::uint8_t>(p1));
        req.push_back(static_cast<std::uint8_t>(p2));
    }
    std::uint8_t rep[3];
    int n = Exchange(2, req, rep, 3);
    if (n < 0) return n;
    if (n != 3) return scReply;
    int result = GetS16(rep + 1);
    return result >= 0 ? result : result - 10000;
}

int SupportConnection::PercomSend(std::int32_t channel, std::int32_t length, const std::uint8_t* data) {
    if (length < 0 || length > 250 || (length && !data)) return scParam;
    Bytes req{3};
    PutU16(req, static_cast<std::uint32_t>(channel));
    PutU16(req, static_cast<std::uint32_t>(length));
    req.insert(req.end(), data, data + length);
    std::uint8_t rep[3];
    int n = Exchange(2, req, rep, 3);
    if (n < 0) return n;
    return n != 3 ? scReply : Shifted(GetS16(rep + 1));
}

int SupportConnection::PercomReceive(std::int32_t count, const std::int32_t* channels, std::uint8_t* buffer,
                                     std::int32_t* channelOut, std::int32_t timeoutMs) {
    if (channelOut) *channelOut = -1;
    if (count < 0 || count > 30 || (count && !channels)) return scParam;
    const auto start = std::chrono::steady_clock::now();
    Bytes req{4};
    PutU16(req, 100);
    req.push_back(static_cast<std::uint8_t>(count));
    for (int i = 0; i < count; ++i) PutU16(req, static_cast<std::uint32_t>(channels[i]) & 0xFFFF);
    std::uint8_t rep[255];
    for (;;) {
        int n = Exchange(2, req, rep, sizeof rep);
        if (n < 0) return n;
        if (n < 5) return scReply;
        const int length = GetS16(rep + 1);
        if (length < 0) return length - 10000;
        if (length > 0) {
            if (channelOut) *channelOut = static_cast<std::int32_t>(GetU16(rep + 3));
            const int held = n - 5;
            if (buffer) std::memcpy(buffer, rep + 5, static_cast<std::size_t>(std::min(held, length)));
            return held < length ? scReply : length;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (waited.count() >= timeoutMs) return 0;
        SleepMs(1);
    }
}

int SupportConnection::PercomClose(std::int32_t channel) {
    Bytes req{6};
    PutU16(req, static_cast<std::uint32_t>(channel));
    std::uint8_t rep[3];
    int n = Exchange(2, req, rep, 3);
    if (n < 0) return n;
    return n != 3 ? scReply : Shifted(GetS16(rep + 1));
}

// ---- controller commands

int SupportConnection::Command(int protocol, int node, int command, const Bytes& data, int timeoutMs, Bytes* payload) {
    Bytes frame;
    const std::uint8_t len = static_cast<std::uint8_t>(data.size());
    const auto cmd = static_cast<std::uint8_t>(command);
    const auto nd = static_cast<std::uint8_t>(node);
    switch (protocol) {
    case 0: frame = {0, nd, 0, cmd, 0xFF, 0xFF, len}; frame[2] = static_cast<std::uint8_t>(command >> 8); break;
    case 1: frame = {cmd, len}; break;
    case 2: frame = {nd, cmd, 0xFF}; break;
    case 3: frame = {nd, cmd, 0xFF, 0xFF}; break;
    case 10: frame = {20, cmd, len}; break;
    default: break; // no framing
    }
    frame.insert(frame.end(), data.begin(), data.end());
    if (int r = PercomSend(BusChannel, static_cast<std::int32_t>(frame.size()), frame.data())) return r;
    if (timeoutMs == 0) return 0;
    std::uint8_t rep[250];
    std::int32_t channel = BusChannel, from = -1;
    int n = PercomReceive(1, &channel, rep, &from, timeoutMs);
    if (n < 0) return n;
    if (n == 0) return ccTimeout;
    std::size_t header = 0, given = 0;
    bool byLength = false;
    switch (protocol) {
    case 0:
        if (n < 7) return ccSize;
        if (GetU16(rep + 1) != std::uint32_t(command) || rep[3] != 0xFF || rep[4] != 0xFF) return ccFormat;
        if (rep[5]) return ccError;
        header = 7, given = rep[6], byLength = true;
        break;
    case 1:
        if (n < 2) return ccSize;
        if (rep[0] != ((command + 0x80) & 0xFF)) return ccFormat;
        header = 2, given = rep[1], byLength = true;
        break;
    case 2:
        if (n < 3) return ccSize;
        if (rep[0] != cmd || rep[1] != 0xFF) return ccFormat;
        if (rep[2]) return ccError;
        header = 3;
        break;
    case 3:
        if (n < 4) return ccSize;
        if (rep[0] != cmd || rep[1] != 0xFF || rep[2] != 0xFF) return ccFormat;
        if (rep[3]) return ccError;
        header = 4;
        break;
    case 10:
        // The header is four bytes: a reply shorter than that cannot be judged.
        if (n < 4) return ccSize;
        if (rep[2] != ((command + 0x80) & 0xFF)) return ccFormat;
        if (rep[1]) return ccError;
        header = 4, given = rep[3], byLength = true;
        break;
    default: break;
    }
    const std::size_t held = static_cast<std::size_t>(n) - header;
    const std::size_t take = byLength ? std::min(given, held) : held;
    if (payload) payload->assign(rep + header, rep + header + take);
    // A length that claims more bytes than the reply holds is a damaged reply.
    if (byLength && given > held) return ccSize;
    return static_cast<int>(take);
}

void SupportConnection::Report(int progress) {
    Progress = progress;
    if (Proc) Abort = Proc(progress) != 0;
}

int SupportConnection::BusyQuery(int node, int slave) {
    for (int retry = 0;; ++retry) {
        Bytes payload;
        int r = Command(Protocol, node, 11, {}, 3000, &payload);
        if (r < 0) return r;
        if (payload.empty()) return ccFormat;
        if (!payload[0]) return 0;
        if (retry == 3) return ccTimeout;
        if ((r = Command(Protocol, node, 0, {}, 0, nullptr))) return r;
        if (node == 0) {
            PercomClose(BusChannel);
            BusChannel = -1;
            SleepMs(ScaledWait(1000));
            int ch = PercomOpen(slave, 0, 0);
            if (ch < 0) return ch;
            BusChannel = ch;
        } else {
            SleepMs(ScaledWait(1000));
        }
    }
}

int SupportConnection::Attach(std::int32_t slave, std::int32_t node, std::int32_t protocol) {
    if (BusChannel >= 0) return ccAttached;
    Progress = 0;
    Abort = false;
    const bool loader = node == 40;
    if (!loader && !(protocol == 1 && node == 0) && protocol != 0 && protocol != 2 && protocol != 3) return scParam;
    int ch = PercomOpen(slave, 0, 0);
    if (ch < 0) return ch;
    BusChannel = ch;
    Node = node;
    Protocol = protocol;
    auto fail = [&](int r) {
        if (BusChannel >= 0) PercomClose(BusChannel);
        BusChannel = -1;
        return r;
    };
    Bytes payload;
    int r = 0;
    if (loader) {
        if ((r = Command(protocol, 40, 1, {}, 3000, &payload)) < 0) return fail(r);
        if ((r = Command(protocol, 40, 6, {}, 3000, &payload)) < 0) return fail(r);
        PercomClose(BusChannel);
        BusChannel = -1;
        if (r > 0) return ccFormat;
        SleepMs(ScaledWait(6000));
        if ((ch = PercomOpen(slave, 0, 0)) < 0) return ch;
        BusChannel = ch;
        if ((r = Command(3, 0, 1, {}, 3000, &payload)) < 0) return fail(r);
        if ((r = Command(3, 0, 26, {0}, 3000, &payload)) < 0) return fail(r);
        if (r > 0) return fail(ccFormat);
        Protocol = 10;
        Node = 0;
        ClosingProtocol = 3;
    } else if (protocol == 1) {
        if ((r = Command(1, 0, 1, {}, 3000, &payload)) < 0) return fail(r);
        ClosingProtocol = 1;
    } else {
        if ((r = BusyQuery(0, slave)) < 0) return fail(r);
        if (node != 0 && (r = BusyQuery(node, slave)) < 0) return fail(r);
        ClosingProtocol = protocol;
    }
    Progress = 1000;
    return 0;
}

int SupportConnection::Detach() {
    if (BusChannel < 0) return ccNotAttached;
    int r = 0;
    if (Protocol == 10) {
        Command(ClosingProtocol, Node, 0, {}, 0, nullptr);
        PercomClose(BusChannel);
        SleepMs(ScaledWait(1000));
    } else {
        r = PercomClose(BusChannel);
    }
    BusChannel = -1;
    return r;
}

int SupportConnection::ReadMemory(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) {
    if (BusChannel < 0) return ccNotAttached;
    Abort = false;
    for (std::uint32_t done = 0; done < length;) {
        if (Abort) return ccAborted;
        const std::uint32_t n = std::min<std::uint32_t>(128, length - done);
        Bytes data;
        PutAddress(data, Protocol, AddressUse::Read, address + done);
        data.push_back(static_cast<std::uint8_t>(n));
        Bytes payload;
        int r = Command(2, data, 3000, &payload);
        if (r < 0) return r;
        if (payload.size() != n) return ccFormat;
        if (buffer) std::memcpy(buffer + done, payload.data(), n);
        done += n;
        Report(PerMille(done, length));
    }
    Progress = 1000;
    return 0;
}

int SupportConnection::CheckWriteReply(int r, const Bytes& payload) const {
    if (r < 0) return r;
    if (Protocol == 1 || Protocol == 10) {
        if (payload.size() != 1) return ccFormat;
        return payload[0] ? ccError : 0;
    }
    return payload.empty() ? 0 : ccFormat;
}

int SupportConnection::WriteChunk(std::uint32_t address, const std::uint8_t* data, std::uint32_t n) {
    Bytes req;
    PutAddress(req, Protocol, AddressUse::Write, address);
    req.push_back(static_cast<std::uint8_t>(n));
    req.insert(req.end(), data, data + n);
    Bytes payload;
    return CheckWriteReply(Command(3, req, 3000, &payload), payload);
}

int SupportConnection::WriteMemory(std::uint32_t address, std::uint32_t length, const std::uint8_t* data) {
    if (BusChannel < 0) return ccNotAttached;
    if (length && !data) return scParam;
    Abort = false;
    for (std::uint32_t done = 0; done < length;) {
        if (Abort) return ccAborted;
        const std::uint32_t n = std::min<std::uint32_t>(128, length - done);
        if (int r = WriteChunk(address + done, data + done, n)) return r;
        done += n;
        Report(PerMille(done, length));
    }
    Progress = 1000;
    return 0;
}

int SupportConnection::FillMemory(std::uint32_t address, std::uint32_t length, std::uint8_t value) {
    if (BusChannel < 0) return ccNotAttached;
    if (Protocol == 10) return 0;
    Bytes req;
    PutAddress(req, Protocol, AddressUse::Fill, address);
    PutAddress(req, Protocol, AddressUse::Fill, length);
    req.push_back(value);
    Bytes payload;
    return CheckWriteReply(Command(4, req, 10000, &payload), payload);
}

int SupportConnection::EraseFlash(std::int32_t address) {
    if (BusChannel < 0) return ccNotAttached;
    if (Protocol == 1) return FillMemory(0, 0xFBFF, 0xFF);
    if (Protocol == 10) return 0;
    Bytes req;
    if (address != -1) PutAddress(req, Protocol, AddressUse::Write, static_cast<std::uint32_t>(address));
    Bytes payload;
    int r = Command(7, req, address == -1 ? 60000 : 14000, &payload);
    if (r < 0) return r;
    return payload.empty() ? 0 : ccFormat;
}

int SupportConnection::GetApplicationInfo(std::uint8_t* info) {
    if (BusChannel < 0) return ccNotAttached;
    if (info) std::memset(info, 0, 32);
    Bytes p;
    int r = Command(5, {}, 5000, &p);
    if (r < 0) return r;
    const bool status = Protocol != 0 && Protocol != 2 && Protocol != 3;
    const std::size_t expected = Protocol == 0 ? 26 : (Protocol == 2 || Protocol == 3) ? 24 : 25;
    if (p.size() != expected) return ccFormat;
    if (status && p[0]) return ccError;
    const std::uint8_t* t = p.data() + (status ? 1 : 0);
    std::uint32_t value = Protocol == 0                    ? GetU32(t + 22)
                          : (Protocol == 2 || Protocol == 3 || Protocol == 10) ? std::uint32_t(t[22] | (t[23] << 8))
                                                                             : GetU16(t + 22);
    if (info) {
        std::memcpy(info, t, 8);
        std::memcpy(info + 9, t + 8, 7);
        std::memcpy(info + 17, t + 15, 7);
        std::memcpy(info + 28, &value, 4);
    }
    return 0;
}

int SupportConnection::GetPrintInfo(std::uint8_t* info) {
    if (BusChannel < 0) return ccNotAttached;
    if (info) std::memset(info, 0, 58);
    Bytes p;
    int r = Command(8, {}, 3000, &p);
    if (r < 0) return r;
    if (p.size() != 40 && p.size() != 51) return ccFormat;
    if (p.size() == 40) p.insert(p.end(), 11, ' ');
    static const int sizes[] = {8, 7, 7, 8, 8, 2, 11}, at[] = {0, 9, 17, 25, 34, 43, 46};
    std::size_t from = 0;
    for (int i = 0; i < 7; ++i) {
        if (info) std::memcpy(info + at[i], p.data() + from, static_cast<std::size_t>(sizes[i]));
        from += static_cast<std::size_t>(sizes[i]);
    }
    return 0;
}

int SupportConnection::StartApplication() {
    if (BusChannel < 0) return ccNotAttached;
    Bytes p;
    int r = Command(6, {}, 3000, &p);
    PercomClose(BusChannel);
    if (r < 0) return r;
    return p.empty() ? 0 : ccFormat;
}

int SupportConnection::WriteFile(const std::string& file) {
    if (BusChannel < 0) return ccNotAttached;
    // The file is read and checked whole first: a damaged file sends nothing to the controller.
    RecordImage image;
    if (ReadRecordFile(file, RecordSyntax::SRecordsOrHex, image) != ImageCheck::Ok) return ccFile;
    Extended = 0;
    Abort = false;
    Progress = 0;
    int result = 0;
    std::uint32_t start = 0;
    Bytes block;
    auto flush = [&]() -> int {
        int r = block.empty() ? 0 : WriteChunk(start, block.data(), static_cast<std::uint32_t>(block.size()));
        block.clear();
        return r;
    };
    for (const ImageRecord& rec : image.Records) {
        if (Abort) {
            result = ccAborted;
            break;
        }
        for (std::size_t i = 0; i < rec.Data.size() && !result; ++i) {
            const std::uint32_t a = rec.Address + static_cast<std::uint32_t>(i);
            if (!block.empty() && (a != start + block.size() || a % 128 == 0)) result = flush();
            if (block.empty()) start = a;
            block.push_back(rec.Data[i]);
        }
        if (result) break;
        Report(PerMille(static_cast<std::uint64_t>(rec.Line), static_cast<std::uint64_t>(image.Lines)));
    }
    if (!result) result = flush();
    if (Protocol == 10) {
        // Leaving programming mode runs after a failed write as well; a failed write keeps its own result.
        Bytes p;
        int r = Command(ClosingProtocol, Node, 26, {1}, 3000, &p);
        if (r >= 0 && !p.empty()) r = ccFormat;
        if (r >= 0) {
            r = Command(99, 0, 0, {0x14, 'P', 'C', '2', '0'}, 6000, &p);
            static const std::uint8_t expect[6] = {0x14, 0x00, 0x15, 0x02, 0x00, 'S'};
            if (r >= 0 && p.size() != 6) r = ccFormat;
            else if (r >= 0 && std::memcmp(p.data(), expect, 6) != 0) r = ccError;
        }
        if (r >= 0) {
            r = Command(ClosingProtocol, Node, 26, {0}, 3000, &p);
            if (r >= 0 && !p.empty()) r = ccFormat;
        }
        if (!result && r < 0) result = r;
    }
    Progress = 1000;
    return result;
}

} // namespace Boards
