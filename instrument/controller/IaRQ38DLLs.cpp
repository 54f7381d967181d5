#include "instrument/controller/IaRQ38DLLs.h"

#include "platform/rtl/SysUtils.h"

#include <cstdio>
#include <cstring>

namespace TN_IA_NAMESPACE {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using i32 = std::int32_t;

#define TN_ENTRY(slot, name, type) reinterpret_cast<type>(Entry(slot, name))

EBoot38Error::EBoot38Error(int errorCode)
    : EBootLibError(errorCode, "ErrorCode " + std::to_string(errorCode) + " from rqcpu38bootlib(cx).dll received") {}

ESupp38Error::ESupp38Error(int errorCode, const std::string& text)
    : ESuppLibError(errorCode, "rqcpu38supplib.dll error " + std::to_string(errorCode) + ": " + text) {}

// ---- the boot library

TRqCPU38BootLibLL& TRqCPU38BootLibLL::GetInstance() {
    return TRqSharedInstance<TRqCPU38BootLibLL>::Get([] { return new TRqCPU38BootLibLL; });
}

void TRqCPU38BootLibLL::ForgetEntries() { std::memset(FSlots, 0, sizeof FSlots); }

int TRqCPU38BootLibLL::Checked(int result) {
    if (result < 0) throw EBoot38Error(result);
    return result;
}

int TRqCPU38BootLibLL::Target_Get(std::string& text) {
    char buffer[31] = {};
    const int r = TN_ENTRY(0, "TARGET_Get", int (*)(char*, i32))(buffer, 31);
    text = r == 0 ? BufferText(buffer, sizeof buffer) : std::string();
    return r;
}
void TRqCPU38BootLibLL::Target_Open(const std::string& address) {
    Checked(TN_ENTRY(1, "TARGET_Open", int (*)(const char*))(address.c_str()));
}
int TRqCPU38BootLibLL::Target_Close() {
    TN_ENTRY(2, "TARGET_Close", void (*)())();
    return 0;
}
#if defined(TN_IA_SERVICE_BUILD)
void TRqCPU38BootLibLL::Target_Connect(const std::string& target) {
    std::string open;
    if (Target_Get(open) == 0) {
        if (open == target) return;
        Target_Close();
    }
    Target_Open(target);
}
int TRqCPU38BootLibLL::Target_Start(u32 address) { return Checked(TN_ENTRY(10, "TARGET_Start", int (*)(u32))(address)); }
int TRqCPU38BootLibLL::Target_WriteBlock(u32 address, u32 length, const u8* data) {
    return Checked(TN_ENTRY(11, "TARGET_WriteBlock", int (*)(u32, u32, const u8*))(address, length, data));
}
#endif
void TRqCPU38BootLibLL::Target_GetNetworkInfo(TTargetNetworkInfo& info) {
    Checked(TN_ENTRY(3, "TARGET_GetNetworkInfo", int (*)(TTargetNetworkInfo*))(&info));
}
void TRqCPU38BootLibLL::Target_SetNetworkInfo(const TTargetNetworkInfo& info) {
    Checked(TN_ENTRY(4, "TARGET_SetNetworkInfo", int (*)(const TTargetNetworkInfo*))(&info));
}
void TRqCPU38BootLibLL::Target_ReadProduction(u16& v1, u16& v2, u16& v3, u8 f11[11], u8 f9[9], u8 f42[42]) {
    Checked(TN_ENTRY(5, "TARGET_ReadProduction", int (*)(u16*, u16*, u16*, u8*, u8*, u8*))(&v1, &v2, &v3, f11, f9, f42));
}
void TRqCPU38BootLibLL::Target_FormatProduction(u16 v1, u16 v2, u16 v3, const u8 f11[11], const u8 f9[9],
                                                const u8 f42[42]) {
    Checked(TN_ENTRY(6, "TARGET_FormatProduction", int (*)(u16, u16, u16, const u8*, const u8*, const u8*))(
        v1, v2, v3, f11, f9, f42));
}
void TRqCPU38BootLibLL::Target_ReadPrdEprom(u16 address, u16 length, u8* buffer) {
    Checked(TN_ENTRY(7, "TARGET_ReadPrdEprom", int (*)(u16, u16, u8*))(address, length, buffer));
}
void TRqCPU38BootLibLL::Target_WritePrdEprom(u16 address, u16 length, const u8* data) {
    Checked(TN_ENTRY(8, "TARGET_WritePrdEprom", int (*)(u16, u16, const u8*))(address, length, data));
}
void TRqCPU38BootLibLL::Target_WriteProtectPrdEprom(u8 flag) {
    Checked(TN_ENTRY(9, "TARGET_WriteProtectPrdEprom", int (*)(u8))(flag));
}

// ---- the boot-system API

TRqCPU38BootLib& TRqCPU38BootLib::GetInstance() {
    return TRqSharedInstance<TRqCPU38BootLib>::Get([] { return new TRqCPU38BootLib; });
}

void TRqCPU38BootLib::BsysReadBootsystemInfo(const std::string& target, std::string& name, std::string& version,
                                             std::string& text3, std::string& text4, u32 values[7], u32& netValue) {
    char b1[21] = {}, b2[17] = {}, b3[17] = {}, b4[17] = {};
    u16 value = 0;
    Checked(TN_ENTRY(7, "BsysReadBootsystemInfo",
                     int (*)(const char*, char*, char*, char*, char*, u32*, u32*, u32*, u32*, u32*, u32*, u32*, u16*))(
        target.c_str(), b1, b2, b3, b4, &values[0], &values[1], &values[2], &values[3], &values[4], &values[5],
        &values[6], &value));
    netValue = value;
    name = BufferText(b1, sizeof b1);
    version = BufferText(b2, sizeof b2);
    text3 = BufferText(b3, sizeof b3);
    text4 = BufferText(b4, sizeof b4);
}

void TRqCPU38BootLib::BsysProgramApplication(const std::string& target, u32 v1, u32 v2, u32 v3, u32 v4, u32 v5, u32 v6,
                                             u32 v7, u32 v8, u32 v9, const std::string& t1, const std::string& t2,
                                             const std::string& t3, const std::string& t4, TBsysProgressProc progress,
                                             TBsysMessageProc message) {
    Checked(TN_ENTRY(8, "BsysProgramApplication",
                     int (*)(const char*, u32, u32, u32, u32, u32, u32, u32, u32, u32, const char*, const char*,
                             const char*, const char*, TBsysProgressProc, TBsysMessageProc))(
        target.c_str(), v1, v2, v3, v4, v5, v6, v7, v8, v9, t1.c_str(), t2.c_str(), t4.c_str(), t3.c_str(), progress,
        message));
}

void TRqCPU38BootLib::BsysReadApplicationInfo(const std::string& target, u32 number, u32 values[8], std::string& name,
                                              std::string& version, std::string& text3) {
    char b1[21] = {}, b2[17] = {}, b3[257] = {};
    const int r = TN_ENTRY(9, "BsysReadApplicationInfo",
                           int (*)(const char*, u32, u32*, u32*, u32*, u32*, u32*, u32*, u32*, u32*, char*, char*,
                                   char*))(target.c_str(), number, &values[0], &values[1], &values[2], &values[3],
                                           &values[4], &values[5], &values[6], &values[7], b1, b2, b3);
    name = BufferText(b1, sizeof b1);
    version = BufferText(b2, sizeof b2);
    text3 = BufferText(b3, sizeof b3);
    Checked(r);
}

int TRqCPU38BootLib::BsysFindApplicationInfo(const std::string& target, const std::string& name, int maximum,
                                             TCPU38_TargetApplicationInfo* entries) {
    return Checked(TN_ENTRY(10, "BsysFindApplicationInfo",
                            int (*)(const char*, const char*, i32, TCPU38_TargetApplicationInfo*))(
        target.c_str(), name.c_str(), maximum, entries));
}

namespace {
// Opens the board's own connection for one call and closes it again whatever happens.
template <class F>
void WithBoard(const std::string& target, F&& body) {
    TRqCPU38BootLibLL& ll = TRqCPU38BootLibLL::GetInstance();
#if defined(TN_IA_SERVICE_BUILD)
    // The board's target, when it is the one open already, is used as it is.
    ll.Target_Connect("NET " + target);
#else
    // The boot-system API keeps the library's default connection open between its calls; it reopens it when
    // needed, so it is closed here rather than refusing the board connection of this call.
    std::string open;
    if (ll.Target_Get(open) == 0) ll.Target_Close();
    ll.Target_Open("NET " + target);
#endif
    try {
        body(ll);
    } catch (...) {
        ll.Target_Close();
        throw;
    }
    ll.Target_Close();
}

std::string Dotted(u32 v) {
    char s[20];
    std::snprintf(s, sizeof s, "%u.%u.%u.%u", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return s;
}

void RightAligned(u8* field, std::size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    const std::string t = Rtl::Trim(text.substr(0, size));
    std::memcpy(field + size - t.size(), t.data(), t.size());
}
} // namespace

void TRqCPU38BootLib::EpReadProductionData(const std::string& target, TEpProductionData& data) {
    WithBoard(target, [&](TRqCPU38BootLibLL& ll) {
        u16 v1 = 0, v2 = 0, v3 = 0;
        u8 f11[11] = {}, f9[9] = {};
        ll.Target_ReadProduction(v1, v2, v3, f11, f9, data.Area);
        data.EepromSize = v1;
        data.Word2 = v2;
        data.Word3 = v3;
        data.ArticleNr = Rtl::Trim(BufferText(reinterpret_cast<char*>(f11), 11));
        data.SerialNr = Rtl::Trim(BufferText(reinterpret_cast<char*>(f9), 9));
    });
}

void TRqCPU38BootLib::EpFormatProductionData(const std::string& target, const TEpProductionData& data) {
    // Values that do not fit their 16-bit fields are refused before the board is touched.
    for (u32 v : {data.EepromSize, data.Word2, data.Word3})
        if (v > 0xFFFF) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    WithBoard(target, [&](TRqCPU38BootLibLL& ll) {
        u8 f11[11], f9[9];
        RightAligned(f11, sizeof f11, data.ArticleNr);
        RightAligned(f9, sizeof f9, data.SerialNr);
        ll.Target_FormatProduction(u16(data.EepromSize), u16(data.Word2), u16(data.Word3), f11, f9, data.Area);
    });
}

void TRqCPU38BootLib::GetNetworkInfo(const std::string& target, std::string& mac, std::string& address1,
                                     std::string& address2, u32& value1, u32& value2) {
    WithBoard(target, [&](TRqCPU38BootLibLL& ll) {
        TTargetNetworkInfo info{};
        ll.Target_GetNetworkInfo(info);
        char m[24];
        std::snprintf(m, sizeof m, "%.2x.%.2x.%.2x.%.2x.%.2x.%.2x", info.Mac[0], info.Mac[1], info.Mac[2], info.Mac[3],
                      info.Mac[4], info.Mac[5]);
        mac = m;
        // The record's values at offsets 12 and 16 are the second and third of its five words.
        address1 = Dotted(info.Words[1]);
        address2 = Dotted(info.Words[2]);
        value1 = info.Words[3];
        value2 = info.Words[4];
    });
}

TRqCPU38SuppLib& TRqCPU38SuppLib::GetInstance() {
    return TRqSharedInstance<TRqCPU38SuppLib>::Get([] { return new TRqCPU38SuppLib; });
}

#if defined(TN_IA_SERVICE_BUILD)
namespace {
// The unit's finalisation: the instances go when the package is unloaded.
struct TRq38Finalisation {
    ~TRq38Finalisation() {
        TRqCPU38BootLib::ReleaseInstance();
        TRqCPU38BootLibLL::ReleaseInstance();
        TRqCPU38SuppLib::ReleaseInstance();
    }
} gRq38Finalisation;
} // namespace
#endif

} // namespace TN_IA_NAMESPACE
