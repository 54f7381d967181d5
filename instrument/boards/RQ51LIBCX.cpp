// The boot-system API of the older CPU51 board over its own boot layer and the CPU51 link.

#include "instrument/boards/BoardImages.h"
#include "instrument/boards/BootProtocol.h"
#include "instrument/boards/BsysCommon.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace Boards;

extern "C" {
int DLL_Open(const char* address);
void DLL_Close();
int DLL_Transaction(std::int32_t length, const std::uint8_t* request, std::int32_t capacity, std::uint8_t* reply,
                    std::int32_t extraMs);
}

namespace {

class Cpu51Connection final : public BootSession {
public:
    Cpu51Connection() : BootSession(true) {}
    int Transact(const Bytes& request, std::uint8_t* reply, int capacity, int extraMs) override {
        return DLL_Transaction(static_cast<std::int32_t>(request.size()), request.data(), capacity, reply, extraMs);
    }
    bool Open = false;
    std::string Address;
};

Cpu51Connection& Conn() {
    static Cpu51Connection c;
    return c;
}

BsysMessageProc gMessage = nullptr;
void Message(const char* text) {
    if (gMessage) gMessage(text);
}

void Close() {
    if (!Conn().Open) return;
    DLL_Close();
    Conn().Open = false;
    Conn().Address.clear();
    Conn().Progress = 0;
}

int ConnectTo(const std::string& address) {
    Cpu51Connection& c = Conn();
    if (c.Open && c.Address == address) return 0;
    Close();
    if (int r = DLL_Open(address.c_str())) return r;
    c.Open = true;
    c.Address = address.substr(0, 43);
    c.Progress = 1000;
    return 0;
}
int Connect(const char* ip) { return ConnectTo(std::string("NET ") + (ip ? ip : "")); }

struct Callbacks {
    Callbacks(BsysProgressProc p, BsysMessageProc m) {
        gMessage = m;
        if (p)
            Conn().ProgressProc = [p](int progress) { return p(progress); };
        else
            Conn().ProgressProc = nullptr;
    }
    ~Callbacks() {
        gMessage = nullptr;
        Conn().ProgressProc = nullptr;
    }
};
void Told1000() {
    if (Conn().ProgressProc) Conn().ProgressProc(1000);
}

// Erases the sectors of the two flash regions that overlap [address, address + length), announcing each.
int EraseRange(std::uint32_t address, std::uint32_t length) {
    Cpu51HardwareInfo hw;
    int r = Conn().GetCpu51HardwareInfo(hw);
    const std::uint64_t end = std::uint64_t(address) + length;
    for (int region = 0; !r && region < 2; ++region) {
        const Target_Memory_InfoT& m = hw.Regions[region];
        if (!m.Third) continue;
        for (std::uint64_t s = m.Base; !r && s < std::uint64_t(m.Base) + m.Size; s += m.Third) {
            if (s >= end || s + m.Third <= address) continue;
            char text[40];
            std::snprintf(text, sizeof text, "Erasing sector 0x%08lX", static_cast<unsigned long>(s));
            Message(text);
            r = Conn().EraseFlash(static_cast<std::uint32_t>(s));
        }
    }
    Message(r ? "Erasing flash failed!" : "Erasing flash passed");
    return r;
}

int Write(std::uint32_t address, const Bytes& b) {
    return Conn().WriteBlock(address, static_cast<std::uint32_t>(b.size()), b.data());
}

Bytes TextField(const char* text, std::size_t n) {
    Bytes b(n, 0);
    if (text) std::memcpy(b.data(), text, strnlen(text, n));
    return b;
}

struct BootInfo {
    std::uint32_t Address = 0;
    std::uint32_t Words[4] = {}; // at 16, 24, 28, 32
    std::string Name, Version;
    std::uint16_t Value = 0;
    std::uint32_t Ip = 0;
    int Current = -1; // index of the current work address, -1 when none among the first 250
    std::uint32_t WorkAddress = 0;
};

int ReadBootInfo(BootInfo& info) {
    Cpu51Connection& c = Conn();
    if (int r = c.BootInfoAddress(info.Address)) return r;
    std::vector<std::uint8_t> b(80 + 1000);
    if (int r = c.ReadBlock(info.Address, static_cast<std::uint32_t>(b.size()), b.data())) return r;
    if (std::memcmp(b.data(), kBootInfoMagic, 16) != 0) return bcNoBootInfo;
    const int at[] = {16, 24, 28, 32};
    for (int i = 0; i < 4; ++i) info.Words[i] = GetU32(b.data() + at[i]);
    info.Name.assign(reinterpret_cast<const char*>(b.data() + 36), strnlen(reinterpret_cast<const char*>(b.data() + 36), 20));
    info.Version.assign(reinterpret_cast<const char*>(b.data() + 56), strnlen(reinterpret_cast<const char*>(b.data() + 56), 16));
    info.Value = static_cast<std::uint16_t>(GetU16(b.data() + 72));
    info.Ip = GetU32(b.data() + 76);
    for (int i = 0; i < 250; ++i) {
        std::uint32_t entry = GetU32(b.data() + 80 + 4 * i);
        if (entry) {
            info.Current = i;
            info.WorkAddress = entry;
            break;
        }
    }
    return 0;
}

bool RunningFromB(const BootInfo& info) { return info.Version.size() > 14 && info.Version[14] == 'b'; }

int RebootAndClose() {
    int r = Conn().Reboot(0);
    if (!r) Close();
    return r;
}

} // namespace

TN_BOARD_EXPORT int BsysConnect(const char* ip) { return Connect(ip); }

TN_BOARD_EXPORT int BsysDisconnect() {
    Close();
    return 0;
}

TN_BOARD_EXPORT int BsysIsConnected() { return Conn().Open ? 0 : -3003; }

TN_BOARD_EXPORT int BsysProgramApplication(const char* ip, std::uint32_t info, std::uint32_t w0, std::uint32_t w1,
                                           std::uint32_t start, std::uint32_t length, std::uint32_t checksum,
                                           const char* name, const char* version, const char* file, const char* fuse1,
                                           const char* fuse2, const char* userCode, BsysProgressProc progress,
                                           BsysMessageProc message) {
    Callbacks cb(progress, message);
    int r = Connect(ip);
    if (r) return r;
    Cpu51Connection& c = Conn();
    // The image and the fuse files are checked whole before the flash is erased.
    std::vector<std::string> rows;
    if ((r = CheckProgramFile(file ? file : "", RecordSyntax::SRecordsStrict)) == 0 &&
        !BuildFuseRows(fuse1 ? fuse1 : "", fuse2 ? fuse2 : "", rows))
        r = bcFile;
    if (!r) {
        Message("Erasing flash ...");
        r = EraseRange(start, length);
    }
    if (!r) {
        Told1000();
        Message("Programming from file ...");
        int w = c.WriteFile(file);
        r = w < 0 ? w : 0;
    }
    if (!r) {
        Told1000();
        if (checksum == 0) checksum = 0xFFFFFFFFu;
        if (length > 0) {
            Message("Calculating checksum ...");
            r = c.CalcSum(start, length, &checksum);
        }
    }
    if (!r) {
        Told1000();
        Message("Programming application table ...");
        Bytes words;
        for (std::uint32_t w : {w0, w1, start, length, checksum}) PutU32(words, w);
        if (!(r = Write(info + 16, words)) && !(r = Write(info + 36, TextField(name, 20))) &&
            !(r = Write(info + 56, TextField(version, 16))))
            r = Write(info, Bytes(kAppInfoMagic, kAppInfoMagic + 16));
        if (!r) Told1000();
    }
    if (r) {
        char m[80];
        std::snprintf(m, sizeof m, "Programming application failed (error: %d)!", r);
        Message(m);
        return r;
    }
    Message("Programming application passed");
    Message("Verify EPLD ...");
    if (c.VerifyEpld(userCode, fuse1, fuse2) == 0) return 0;
    Message("Program EPLD ...");
    return c.ProgramEpld(userCode, fuse1, fuse2);
}

TN_BOARD_EXPORT int BsysStartApplication(const char* ip, std::uint32_t start) {
    int r = Connect(ip);
    if (!r && !(r = Conn().Start(start))) Close();
    return r;
}

TN_BOARD_EXPORT int BsysReboot(const char* ip, std::int32_t mode) {
    int r = Connect(ip);
    if (!r && !(r = Conn().Reboot(mode))) Close();
    return r;
}

TN_BOARD_EXPORT int BsysReadApplicationInfo(const char* ip, std::uint32_t info, std::uint32_t* w0, std::uint32_t* w1,
                                            std::uint32_t* w2, std::uint32_t* w3, std::uint32_t* w4, char* name,
                                            char* version, char* userCode) {
    std::uint32_t* words[] = {w0, w1, w2, w3, w4};
    TCPU51_TargetApplicationInfo rec{};
    int r = Connect(ip);
    if (!r) r = Conn().GetCpu51ApplicationInfo(info, &rec);
    if (r) rec = {};
    for (int i = 0; i < 5; ++i)
        if (words[i]) *words[i] = rec.Words[i];
    CopyOut(name, 21, rec.Name);
    CopyOut(version, 17, rec.Version);
    if (r) return r;
    char code[21] = {};
    r = Conn().ReadEpldVersion(code);
    CopyOut(userCode, 21, code);
    return r;
}

TN_BOARD_EXPORT int BsysFindApplicationInfo(const char* ip, const char* name, std::int32_t maximum,
                                            TCPU51_TargetApplicationInfo* entries) {
    int r = Connect(ip);
    if (r) return r;
    if (maximum < 0) maximum = 0;
    std::vector<std::uint32_t> found(static_cast<std::size_t>(maximum) + 1);
    const std::uint16_t len = static_cast<std::uint16_t>(name ? strnlen(name, 20) : 0);
    int n = Conn().FindApplication(36, len, reinterpret_cast<const std::uint8_t*>(name),
                                   static_cast<std::uint16_t>(std::min(maximum, 0xFFFF)), found.data());
    if (n < 0) return n;
    for (int i = 0; i < n; ++i) {
        TCPU51_TargetApplicationInfo rec{};
        if ((r = Conn().GetCpu51ApplicationInfo(found[static_cast<std::size_t>(i)], &rec))) return r;
        if (entries) entries[i] = rec;
    }
    return n;
}

TN_BOARD_EXPORT int BsysDeleteApplication(const char* ip, const char* name) {
    int r = Connect(ip);
    if (r) return r;
    std::uint32_t address = 0;
    const std::uint16_t len = static_cast<std::uint16_t>(name ? strnlen(name, 20) : 0);
    int n = Conn().FindApplication(36, len, reinterpret_cast<const std::uint8_t*>(name), 1, &address);
    if (n < 0) return n;
    if (n == 0) return 0;
    if ((r = Write(address, Bytes(16, 0)))) return r;
    return Write(0x04001000, Bytes(20, 0));
}

TN_BOARD_EXPORT int BsysReadBootsystemInfo(const char* ip, char* name, char* version, char* ip1, char* ip2,
                                           std::uint32_t* w16, std::uint32_t* w24, std::uint32_t* w28,
                                           std::uint32_t* w32, std::uint16_t* value) {
    std::uint32_t* words[] = {w16, w24, w28, w32};
    for (auto* w : words)
        if (w) *w = 0;
    if (value) *value = 0;
    for (auto [p, n] : {std::pair<char*, int>{name, 21}, {version, 17}, {ip1, 17}, {ip2, 17}}) CopyOut(p, std::size_t(n), "");
    int r = Connect(ip);
    if (r) return r;
    BootInfo info;
    if ((r = ReadBootInfo(info))) return r;
    CopyOut(name, 21, info.Name);
    CopyOut(version, 17, info.Version);
    CopyOut(ip1, 17, DottedIPv4(info.Ip));
    CopyOut(ip2, 17, info.Current >= 0 ? DottedIPv4(info.WorkAddress) : "");
    for (int i = 0; i < 4; ++i)
        if (words[i]) *words[i] = info.Words[i];
    if (value) *value = info.Value;
    return 0;
}

namespace {
int SetWorkAddress(const std::string& linkAddress, const char* newIp) {
    std::uint32_t address = 0;
    if (!ParseDottedIPv4(newIp, address)) return bsBadAddress;
    int r = ConnectTo(linkAddress);
    if (r) return r;
    BootInfo info;
    if ((r = ReadBootInfo(info))) return r;
    int position = 251;
    if (info.Current >= 0) {
        Bytes entry;
        PutU32(entry, address);
        const std::uint32_t table = info.Address + 80;
        if ((r = Write(table + 4 * std::uint32_t(info.Current + 1), entry))) return r;
        if ((r = Write(table + 4 * std::uint32_t(info.Current), Bytes(4, 0)))) return r;
        position = info.Current + 1;
    }
    if ((r = Conn().Reboot(0))) return r;
    Close();
    return position;
}
} // namespace

TN_BOARD_EXPORT int BsysSetWorkIP(const char* ip, const char* newIp) {
    return SetWorkAddress(std::string("NET ") + (ip ? ip : ""), newIp);
}

TN_BOARD_EXPORT int BsysSetWorkIPbyComPort(std::int32_t port, std::int32_t baud, const char* newIp) {
    static const int rates[] = {9600, 19200, 38400, 57600, 115200};
    if (port < 0 || port > 3) return -3002;
    char address[32];
    if (baud >= 0 && baud <= 4)
        std::snprintf(address, sizeof address, "COM%d %d", port + 1, rates[baud]);
    else
        std::snprintf(address, sizeof address, "COM%d", port + 1);
    return SetWorkAddress(address, newIp);
}

TN_BOARD_EXPORT int BsysProgramBootsystem(const char* ip, const char* fileA, const char* fileB,
                                          BsysProgressProc progress, BsysMessageProc message) {
    Callbacks cb(progress, message);
    // Both copies' images are checked whole before either copy is erased.
    if (int r = CheckProgramFile(fileA ? fileA : "", RecordSyntax::SRecordsStrict)) return r;
    if (int r = CheckProgramFile(fileB ? fileB : "", RecordSyntax::SRecordsStrict)) return r;
    Cpu51Connection& c = Conn();
    int r = Connect(ip);
    if (r) return r;
    BootInfo info;
    if ((r = ReadBootInfo(info))) return r;
    Bytes work;
    if (info.Current >= 0) PutU32(work, info.WorkAddress);
    if (RunningFromB(info)) {
        r = 1;
    } else {
        Message("Erasing Boot Flash Sector B");
        if ((r = EraseRange(0x05020000, 0x10000))) return r;
        Message("Programming Boot System B from file...");
        int w = c.WriteFile(fileB);
        if (w < 0) return w;
        if (!work.empty() && (r = Write(0x05020050, work))) return r;
        if ((r = Write(0x05010000, Bytes(8, 0)))) return r;
        Told1000();
    }
    if ((r = r < 0 ? r : RebootAndClose()) < 0) return r;
    if ((r = Connect(ip))) return r;
    if ((r = ReadBootInfo(info))) return r;
    if (!RunningFromB(info)) {
        r = 1;
    } else {
        Message("Erasing Boot Flash Sector A");
        if ((r = EraseRange(0x05010000, 0x10000))) return r;
        Message("Programming Boot System A from file...");
        int w = c.WriteFile(fileA);
        if (w < 0) return w;
        if (!work.empty() && (r = Write(0x05010050, work))) return r;
        Told1000();
    }
    if (int b = RebootAndClose()) return b;
    return r;
}

TN_BOARD_EXPORT int BsysReadHardwareInfo(const char* ip, std::uint32_t* v1, std::uint32_t* v2, std::uint32_t* v3,
                                         std::uint32_t* v4, char* mac, Target_Memory_InfoT* m1,
                                         Target_Memory_InfoT* m2, Target_Memory_InfoT* m3, Target_Memory_InfoT* m4,
                                         Target_Memory_InfoT* m5, char* inputs, std::uint32_t* last) {
    std::uint32_t* values[] = {v1, v2, v3, v4};
    Target_Memory_InfoT* mems[] = {m1, m2, m3, m4, m5};
    for (auto* v : values)
        if (v) *v = 0;
    for (auto* m : mems)
        if (m) *m = {};
    if (last) *last = 0;
    CopyOut(mac, 13, "");
    CopyOut(inputs, 9, "");
    int r = Connect(ip);
    if (r) return r;
    Cpu51HardwareInfo hw;
    if ((r = Conn().GetCpu51HardwareInfo(hw))) {
        return r;
    }
    for (int i = 0; i < 4; ++i)
        if (values[i]) *values[i] = hw.Words[i];
    for (int i = 0; i < 5; ++i)
        if (mems[i]) *mems[i] = hw.Regions[i];
    char macText[16];
    std::snprintf(macText, sizeof macText, "%.2X%.2X%.2X%.2X%.2X%.2X", hw.Mac[0], hw.Mac[1], hw.Mac[2], hw.Mac[3],
                  hw.Mac[4], hw.Mac[5]);
    CopyOut(mac, 13, macText);
    std::string bits;
    for (int i = 0; i < 4; ++i) bits += hw.InputClear[i] ? '1' : '0';
    CopyOut(inputs, 9, bits);
    if (last) *last = hw.InputValue;
    return 0;
}
