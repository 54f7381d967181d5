// The boot-system API of the CPU38 board: task-level jobs over the boot library's default connection.

#include "instrument/boards/BoardImages.h"
#include "instrument/boards/BoardTypes.h"
#include "instrument/boards/BsysCommon.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Boards;

extern "C" {
int TARGET_Get(char* buffer, std::int32_t size);
int TARGET_Open(const char* address);
void TARGET_Close();
int TARGET_WriteBlock(std::uint32_t address, std::uint32_t length, const std::uint8_t* data);
int TARGET_WriteFile(const char* file);
int TARGET_EraseFlash(std::uint32_t sector);
int TARGET_Reboot(std::int32_t mode);
int TARGET_Start(std::uint32_t address);
int TARGET_CalcSum(std::uint32_t address, std::uint32_t length, std::uint32_t* sum);
int TARGET_GetHardwareInfo(TargetHardwareInfo* info);
int TARGET_GetBootSystemInfo(TargetInfoRecord* info);
int TARGET_GetApplicationInfo(std::uint32_t address, TargetInfoRecord* info);
int TARGET_FindApplication(std::uint16_t offset, std::uint16_t length, const std::uint8_t* pattern,
                           std::uint16_t maximum, std::uint32_t* addresses);
void TARGET_SetProgressProc(TargetProgressProc proc, void* user);
int TARGET_GetNetworkInfo(TTargetNetworkInfo* info);
int TARGET_SetNetworkInfo(const TTargetNetworkInfo* info);
int TARGET_GetIO(std::uint32_t* value);
int TARGET_GetSerialNr(std::uint32_t* value);
int TARGET_GetSystemId(std::uint32_t* value);
int TARGET_StartApplication(std::uint32_t infoAddress);
}

namespace {

BsysProgressProc gProgress = nullptr;
BsysMessageProc gMessage = nullptr;

void Message(const char* text) {
    if (gMessage) gMessage(text);
}
void Told1000() {
    if (gProgress) gProgress(1000);
}
int ForwardProgress(int progress, void*) { return gProgress ? gProgress(progress) : 0; }

// Opens the default connection for the address unless it is open for it already; the boot library then reports
// its progress to whoever called (the procedure forwards to the caller's, when one is set).
int ConnectTo(const std::string& linkAddress) {
    char current[64] = {};
    if (TARGET_Get(current, sizeof current) == 0) {
        if (linkAddress == current) return 0;
        TARGET_Close();
    }
    int r = TARGET_Open(linkAddress.c_str());
    if (!r) TARGET_SetProgressProc(ForwardProgress, nullptr);
    return r;
}
int Connect(const char* ip) { return ConnectTo(std::string("NET ") + (ip ? ip : "")); }

struct Callbacks {
    Callbacks(BsysProgressProc p, BsysMessageProc m) {
        gProgress = p;
        gMessage = m;
    }
    ~Callbacks() {
        gProgress = nullptr;
        gMessage = nullptr;
    }
};

// Erases every flash sector that overlaps [address, address + length).
int EraseRange(const TargetHardwareInfo& hw, std::uint32_t address, std::uint32_t length, bool announce) {
    if (!hw.FlashSectorSize) return 0;
    const std::uint64_t end = std::uint64_t(address) + length;
    for (std::uint64_t s = hw.FlashBase; s < std::uint64_t(hw.FlashBase) + hw.FlashSize; s += hw.FlashSectorSize) {
        if (s < end && s + hw.FlashSectorSize > address) {
            if (announce) {
                char text[40];
                std::snprintf(text, sizeof text, "Erasing sector 0x%08lX", static_cast<unsigned long>(s));
                Message(text);
            }
            if (int r = TARGET_EraseFlash(static_cast<std::uint32_t>(s))) return r;
        }
    }
    return 0;
}

int WriteBytes(std::uint32_t address, const Bytes& b) {
    return TARGET_WriteBlock(address, static_cast<std::uint32_t>(b.size()), b.data());
}

Bytes TextField(const char* text, std::size_t n) {
    Bytes b(n, 0);
    if (text) std::memcpy(b.data(), text, strnlen(text, n));
    return b;
}

// A help loader whose information block and checksum are sound: its block address.
int FindValidHelpLoader(std::uint32_t& address) {
    std::uint32_t found[30];
    int n = TARGET_FindApplication(48, 0, nullptr, 30, found);
    if (n < 0) return n;
    for (int i = 0; i < n; ++i) {
        TargetInfoRecord rec{};
        if (TARGET_GetApplicationInfo(found[i], &rec) != 1) continue;
        std::uint32_t sum = 0;
        if (TARGET_CalcSum(rec.Words[2], rec.Words[3], &sum) == 0 && sum == rec.Words[4]) {
            address = found[i];
            return 1;
        }
    }
    return 0;
}

bool HelpLoaderRunning() {
    std::uint32_t address = 0;
    int r = FindValidHelpLoader(address);
    return r == -4014 || r == 1;
}

} // namespace

TN_BOARD_EXPORT int BsysConnect(const char* ip) { return Connect(ip); }

TN_BOARD_EXPORT int BsysDisconnect() {
    TARGET_Close();
    return 0;
}

TN_BOARD_EXPORT int BsysIsConnected() {
    char current[64];
    return TARGET_Get(current, sizeof current) == 0 ? 0 : -3003;
}

TN_BOARD_EXPORT int BsysProgramApplication(const char* ip, std::uint32_t info, std::uint32_t w0, std::uint32_t w1,
                                           std::uint32_t start, std::uint32_t length, std::uint32_t checksum,
                                           std::uint32_t w5, std::uint32_t w6, std::uint32_t w7, const char* name,
                                           const char* version, const char* text, const char* file,
                                           BsysProgressProc progress, BsysMessageProc message) {
    Callbacks cb(progress, message);
    int r = Connect(ip);
    if (r) return r;
    // The image is checked whole before the flash is erased: a damaged file must not leave the board empty.
    if ((r = CheckProgramFile(file ? file : "", RecordSyntax::SRecordsSkipBlank))) {
        Message("Programming from file ...");
    } else {
        TargetHardwareInfo hw{};
        r = TARGET_GetHardwareInfo(&hw);
        if (!r && hw.FlashSectorSize) {
            bool first = false, last = false;
            const std::uint64_t flashEnd = std::uint64_t(hw.FlashBase) + hw.FlashSize;
            for (std::uint64_t s = hw.FlashBase; s < flashEnd; s += hw.FlashSectorSize) {
                const std::uint64_t e = s + hw.FlashSectorSize;
                const bool holdsImage = (start >= s && start < e) || (std::uint64_t(start) + length >= s &&
                                                                      std::uint64_t(start) + length < e);
                if (!holdsImage) continue;
                if (info >= s && info < e) first = true;
                if (info + 80ull >= s && info + 80ull < e) last = true;
            }
            if (!(first && last)) {
                Message("Erasing flash info table ...");
                r = EraseRange(hw, info, 80, false);
            }
        }
        if (!r) {
            Told1000();
            Message("Erasing flash ...");
            r = EraseRange(hw, start, length, true);
            Message(r ? "Erasing flash failed!" : "Erasing flash passed");
        }
        if (!r) {
            Told1000();
            Message("Programming from file ...");
            int w = TARGET_WriteFile(file);
            r = w < 0 ? w : 0;
        }
        if (!r) {
            Told1000();
            if (checksum == 0) checksum = 0xFFFFFFFFu;
            if (length > 0) {
                Message("Calculating checksum ...");
                r = TARGET_CalcSum(start, length, &checksum);
            }
        }
        if (!r) {
            Told1000();
            Message("Programming application table ...");
            Bytes words;
            for (std::uint32_t w : {w0, w1, start, length, checksum, w5, w6, w7}) PutU32(words, w);
            const bool hasText = text && *text;
            const char* magic = hasText ? "ExecInfoExecInfo" : "App-InfoApp-Info";
            if (!(r = WriteBytes(info + 16, words)) && !(r = WriteBytes(info + 48, TextField(name, 20))) &&
                !(r = WriteBytes(info + 68, TextField(version, 16))) && !(r = WriteBytes(info + 84, TextField(text, 256))))
                r = WriteBytes(info, Bytes(magic, magic + 16));
            if (!r) Told1000();
        }
    }
    if (r) {
        char m[80];
        std::snprintf(m, sizeof m, "Programming application failed (error: %d)!", r);
        Message(m);
    } else {
        Message("Programming application passed");
    }
    return r;
}

TN_BOARD_EXPORT int BsysStartApplication(const char* ip, std::uint32_t start) {
    int r = Connect(ip);
    if (!r && !(r = TARGET_Start(start))) TARGET_Close();
    return r;
}

TN_BOARD_EXPORT int BsysStartApplicationInfo(const char* ip, std::uint32_t info) {
    int r = Connect(ip);
    if (!r && !(r = TARGET_StartApplication(info))) TARGET_Close();
    return r;
}

TN_BOARD_EXPORT int BsysReboot(const char* ip, std::int32_t mode) {
    int r = Connect(ip);
    if (!r && !(r = TARGET_Reboot(mode))) TARGET_Close();
    return r;
}

TN_BOARD_EXPORT int BsysReadApplicationInfo(const char* ip, std::uint32_t info, std::uint32_t* w0, std::uint32_t* w1,
                                            std::uint32_t* w2, std::uint32_t* w3, std::uint32_t* w4,
                                            std::uint32_t* w5, std::uint32_t* w6, std::uint32_t* w7, char* name,
                                            char* version, char* text) {
    std::uint32_t* words[] = {w0, w1, w2, w3, w4, w5, w6, w7};
    TargetInfoRecord rec{};
    int r = Connect(ip);
    int kind = r ? r : TARGET_GetApplicationInfo(info, &rec);
    const bool ok = kind == 0 || kind == 2;
    if (!ok) rec = {};
    for (int i = 0; i < 8; ++i)
        if (words[i]) *words[i] = rec.Words[i];
    CopyOut(name, 21, rec.Name);
    CopyOut(version, 17, rec.Version);
    CopyOut(text, 257, rec.Text);
    return ok ? 0 : bsHelpLoader;
}

TN_BOARD_EXPORT int BsysFindApplicationInfo(const char* ip, const char* name, std::int32_t maximum,
                                            TCPU38_TargetApplicationInfo* entries) {
    int r = Connect(ip);
    if (r) return r;
    if (maximum < 0) maximum = 0;
    std::vector<std::uint32_t> found(static_cast<std::size_t>(maximum) + 1);
    const std::uint16_t len = static_cast<std::uint16_t>(name ? strnlen(name, 20) : 0);
    int n = TARGET_FindApplication(48, len, reinterpret_cast<const std::uint8_t*>(name),
                                   static_cast<std::uint16_t>(std::min(maximum, 0xFFFF)), found.data());
    if (n < 0) return n;
    for (int i = 0; i < n; ++i) {
        TargetInfoRecord rec{};
        int k = TARGET_GetApplicationInfo(found[static_cast<std::size_t>(i)], &rec);
        if (k < 0) return k;
        if (entries) entries[i] = rec;
    }
    return n;
}

TN_BOARD_EXPORT int BsysDeleteApplication(const char* ip, const char* name) {
    int r = Connect(ip);
    if (r) return r;
    std::uint32_t address = 0;
    const std::uint16_t len = static_cast<std::uint16_t>(name ? strnlen(name, 20) : 0);
    int n = TARGET_FindApplication(48, len, reinterpret_cast<const std::uint8_t*>(name), 1, &address);
    if (n < 0) return n;
    if (n == 0) return -4014;
    TargetHardwareInfo hw{};
    if ((r = TARGET_GetHardwareInfo(&hw))) return r;
    std::uint64_t sector = 0;
    bool held = false;
    if (hw.FlashSectorSize)
        for (std::uint64_t s = hw.FlashBase; s < std::uint64_t(hw.FlashBase) + hw.FlashSize; s += hw.FlashSectorSize)
            if (address >= s && address < s + hw.FlashSectorSize) {
                sector = s;
                held = true;
                break;
            }
    if (!held) return bsHelpLoader;
    if ((r = TARGET_EraseFlash(static_cast<std::uint32_t>(sector)))) return r;
    const Bytes zeros(1024, 0);
    for (std::uint32_t done = 0; done < 3092;) {
        std::uint32_t n2 = std::min<std::uint32_t>(1024, 3092 - done);
        if ((r = TARGET_WriteBlock(hw.Mem2Base + 1024 + done, n2, zeros.data()))) return r;
        done += n2;
    }
    return 1;
}

TN_BOARD_EXPORT int BsysReadBootsystemInfo(const char* ip, char* name, char* version, char* ip1, char* ip2,
                                           std::uint32_t* w16, std::uint32_t* w24, std::uint32_t* w28,
                                           std::uint32_t* w32, std::uint32_t* w36, std::uint32_t* w40,
                                           std::uint32_t* w44, std::uint16_t* value) {
    std::uint32_t* words[] = {w16, w24, w28, w32, w36, w40, w44};
    for (auto* w : words)
        if (w) *w = 0;
    if (value) *value = 0;
    CopyOut(name, 21, "");
    CopyOut(version, 17, "");
    CopyOut(ip1, 17, "");
    CopyOut(ip2, 17, "");
    int r = Connect(ip);
    if (r) return r;
    TargetInfoRecord rec{};
    if ((r = TARGET_GetBootSystemInfo(&rec))) return r;
    TTargetNetworkInfo net{};
    if ((r = TARGET_GetNetworkInfo(&net))) return r;
    CopyOut(name, 21, rec.Name);
    CopyOut(version, 17, rec.Version);
    CopyOut(ip1, 17, DottedIPv4(net.Words[2]));
    CopyOut(ip2, 17, DottedIPv4(net.Words[0]));
    const int index[] = {0, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 7; ++i)
        if (words[i]) *words[i] = rec.Words[index[i]];
    if (value) *value = static_cast<std::uint16_t>(net.Words[3]);
    return 0;
}

namespace {
int SetWorkAddress(const std::string& linkAddress, const char* newIp, bool judgeDisconnect) {
    std::uint32_t address = 0;
    if (!ParseDottedIPv4(newIp, address)) return bsBadAddress;
    int r = ConnectTo(linkAddress);
    if (r) return r;
    TTargetNetworkInfo net{};
    if ((r = TARGET_GetNetworkInfo(&net))) return r;
    net.Words[0] = address;
    if ((r = TARGET_SetNetworkInfo(&net))) return r;
    if ((r = TARGET_Reboot(0))) return r;
    TARGET_Close();
    (void)judgeDisconnect;
    return 0;
}
} // namespace

TN_BOARD_EXPORT int BsysSetWorkIP(const char* ip, const char* newIp) {
    return SetWorkAddress(std::string("NET ") + (ip ? ip : ""), newIp, true);
}

TN_BOARD_EXPORT int BsysSetWorkIPbyComPort(std::int32_t port, std::int32_t baud, const char* newIp) {
    static const int rates[] = {9600, 19200, 38400, 57600, 115200};
    if (port < 0 || port > 3 || baud < 0 || baud > 4) return -3002;
    char address[32];
    std::snprintf(address, sizeof address, "COM%d %d", port + 1, rates[baud]);
    return SetWorkAddress(address, newIp, false);
}

TN_BOARD_EXPORT int BsysProgramBootsystem(const char* ip, const char* bootFile, const char* helpFile,
                                          BsysProgressProc progress, BsysMessageProc message) {
    Callbacks cb(progress, message);
    // Both images are checked whole before anything is erased.
    if (int r = CheckProgramFile(bootFile ? bootFile : "", RecordSyntax::SRecordsSkipBlank)) return r;
    if (int r = CheckProgramFile(helpFile ? helpFile : "", RecordSyntax::SRecordsSkipBlank)) return r;
    int r = Connect(ip);
    if (r) return r;
    TargetHardwareInfo hw{};
    if ((r = TARGET_GetHardwareInfo(&hw))) return r;
    std::uint32_t helpAddress = 0;
    if (FindValidHelpLoader(helpAddress) != 1) {
        Message("Erasing 0x00100000-0x001FFFFFF...");
        if ((r = EraseRange(hw, 0x00100000, 0x00100000, false))) return r;
        Message("Programming Help-Loader from file...");
        int w = TARGET_WriteFile(helpFile);
        if (w < 0) return w;
        Told1000();
    }
    const bool helpFound = FindValidHelpLoader(helpAddress) == 1;
    if ((r = TARGET_Reboot(0))) return r;
    TARGET_Close();
    for (int attempt = 0; attempt < 10; ++attempt)
        if (!(r = Connect(ip))) break;
    if (r) return r;
    bool running = false;
    for (int ask = 0; ask < 10 && !running; ++ask) running = HelpLoaderRunning();
    if (!running) return bsHelpLoader;
    Message("Erasing Red-Boot...");
    if ((r = EraseRange(hw, 0x00040000, 0x00060000, false))) return r;
    Message("Programming Red-Boot from file...");
    int w = TARGET_WriteFile(bootFile);
    if (w < 0) return w;
    Told1000();
    TargetInfoRecord boot{};
    std::uint32_t sum = 0;
    if ((r = TARGET_GetBootSystemInfo(&boot))) return r;
    if ((r = TARGET_CalcSum(boot.Words[2], boot.Words[3], &sum))) return r;
    if (sum != boot.Words[4]) return bsBadChecksum;
    if (!helpFound) return bsNoHelpEntry;
    if ((r = EraseRange(hw, helpAddress, 50, false))) return r;
    if ((r = TARGET_Reboot(0))) return r;
    TARGET_Close();
    Told1000();
    return 0;
}

TN_BOARD_EXPORT int BsysReadHardwareInfo(const char* ip, std::uint32_t* v1, std::uint32_t* v2, std::uint32_t* v3,
                                         std::uint32_t* v4, char* mac, Target_Memory_InfoT* m1,
                                         Target_Memory_InfoT* m2, Target_Memory_InfoT* m3, Target_Memory_InfoT* m4,
                                         Target_Memory_InfoT* m5, char* inputs, std::uint32_t* last) {
    std::uint32_t* values[] = {v1, v2, v3, v4, last};
    Target_Memory_InfoT* mems[] = {m1, m2, m3, m4, m5};
    auto zero = [&] {
        for (auto* v : values)
            if (v) *v = 0;
        for (auto* m : mems)
            if (m) *m = {};
        CopyOut(mac, 13, "");
        CopyOut(inputs, 9, "");
    };
    zero();
    int r = Connect(ip);
    TargetHardwareInfo hw{};
    TTargetNetworkInfo net{};
    std::uint32_t serial = 0, io = 0, system = 0;
    if (!r) r = TARGET_GetSerialNr(&serial);
    if (!r) r = TARGET_GetHardwareInfo(&hw);
    if (!r) r = TARGET_GetNetworkInfo(&net);
    if (!r) r = TARGET_GetIO(&io);
    if (!r) r = TARGET_GetSystemId(&system);
    if (r) {
        zero();
        return r;
    }
    const std::uint32_t v[] = {serial, hw.Word4, 0, hw.Word8, system};
    for (int i = 0; i < 5; ++i)
        if (values[i]) *values[i] = v[i];
    char macText[16];
    std::snprintf(macText, sizeof macText, "%.2X%.2X%.2X%.2X%.2X%.2X", net.Mac[0], net.Mac[1], net.Mac[2], net.Mac[3],
                  net.Mac[4], net.Mac[5]);
    CopyOut(mac, 13, macText);
    if (m2) *m2 = {hw.FlashBase, hw.FlashSize, hw.FlashSectorSize, 0};
    if (m3) *m3 = {hw.Mem2Base, hw.Mem2Size, 1, 0};
    if (m4) *m4 = {hw.Mem3Base, hw.Mem3Size, 1, 0};
    std::string bits;
    for (int i = 0; i < 8; ++i) bits += (io >> i) & 1 ? '1' : '0';
    CopyOut(inputs, 9, bits);
    return 0;
}
