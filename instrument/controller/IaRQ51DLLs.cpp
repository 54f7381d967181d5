#include "instrument/controller/IaRQ51DLLs.h"

#include <cstdio>
#include <cstring>

namespace TN_IA_NAMESPACE {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using i32 = std::int32_t;

EBoot51Error::EBoot51Error(int errorCode)
    : EBootLibError(errorCode, "ErrorCode " + std::to_string(errorCode) + " from rq51libcx.dll received") {}

ESupp51Error::ESupp51Error(int errorCode, const std::string& text)
    : ESuppLibError(errorCode, "supp51.dll error " + std::to_string(errorCode) + ": " + text) {}

#define TN_ENTRY(slot, name, type) reinterpret_cast<type>(Entry(slot, name))

void TRqBsysLibBinding::ForgetEntries() { std::memset(FSlots, 0, sizeof FSlots); }

int TRqBsysLibBinding::BsysSetWorkIP(const std::string& target, const std::string& newAddress) {
    return TN_ENTRY(0, "BsysSetWorkIP", int (*)(const char*, const char*))(target.c_str(), newAddress.c_str());
}
int TRqBsysLibBinding::BsysSetWorkIPbyComPort(int port, int baud, const std::string& newAddress) {
    return TN_ENTRY(1, "BsysSetWorkIPbyComPort", int (*)(i32, i32, const char*))(port, baud, newAddress.c_str());
}
void TRqBsysLibBinding::BsysStartApplication(const std::string& target, u32 startAddress) {
    Checked(TN_ENTRY(2, "BsysStartApplication", int (*)(const char*, u32))(target.c_str(), startAddress));
}
void TRqBsysLibBinding::BsysReboot(const std::string& target, int mode) {
    Checked(TN_ENTRY(3, "BsysReboot", int (*)(const char*, i32))(target.c_str(), mode));
}
void TRqBsysLibBinding::BsysProgramBootsystem(const std::string& target, const std::string& file1,
                                              const std::string& file2, TBsysProgressProc progress,
                                              TBsysMessageProc message) {
    Checked(TN_ENTRY(4, "BsysProgramBootsystem",
                     int (*)(const char*, const char*, const char*, TBsysProgressProc, TBsysMessageProc))(
        target.c_str(), file1.c_str(), file2.c_str(), progress, message));
}
int TRqBsysLibBinding::BsysDeleteApplication(const std::string& target, const std::string& name) {
    return Checked(TN_ENTRY(5, "BsysDeleteApplication", int (*)(const char*, const char*))(target.c_str(), name.c_str()));
}
void TRqBsysLibBinding::BsysReadHardwareInfo(const std::string& target, u32 values[4], std::string& text1,
                                             Target_Memory_InfoT memory[5], std::string& text2, u32& last) {
    char buffer41[41] = {}, buffer9[9] = {};
    Checked(TN_ENTRY(6, "BsysReadHardwareInfo",
                     int (*)(const char*, u32*, u32*, u32*, u32*, char*, Target_Memory_InfoT*, Target_Memory_InfoT*,
                             Target_Memory_InfoT*, Target_Memory_InfoT*, Target_Memory_InfoT*, char*, u32*))(
        target.c_str(), &values[0], &values[1], &values[2], &values[3], buffer41, &memory[0], &memory[1], &memory[2],
        &memory[3], &memory[4], buffer9, &last));
    text2 = BufferText(buffer9, sizeof buffer9);
    text1 = BufferText(buffer41, sizeof buffer41);
    if (text1.rfind("0x", 0) == 0) text1.erase(0, 2);
}

#if defined(TN_IA_SERVICE_BUILD)
int TRqBsysLibBinding::BsysConnect(const std::string& address) {
    return Checked(TN_ENTRY(11, "BsysConnect", int (*)(const char*))(address.c_str()));
}
int TRqBsysLibBinding::BsysDisconnect() { return TN_ENTRY(12, "BsysDisconnect", int (*)())(); }
bool TRqBsysLibBinding::BsysIsConnected() { return TN_ENTRY(13, "BsysIsConnected", int (*)())() == 0; }

namespace {
// The unit's finalisation: the instances go when the package is unloaded.
struct TRq51Finalisation {
    ~TRq51Finalisation() {
        TRqCPU51BootLib::ReleaseInstance();
        TRqCPU51SuppLib::ReleaseInstance();
    }
} gRq51Finalisation;
} // namespace
#endif

// ---- CPU51

TRqCPU51BootLib& TRqCPU51BootLib::GetInstance() {
    return TRqSharedInstance<TRqCPU51BootLib>::Get([] { return new TRqCPU51BootLib; });
}

void TRqCPU51BootLib::BsysReadBootsystemInfo(const std::string& target, std::string& name, std::string& version,
                                             std::string& text3, std::string& text4, u32 values[4], u32& netValue) {
    char b1[21] = {}, b2[17] = {}, b3[17] = {}, b4[17] = {};
    u16 value = 0;
    Checked(TN_ENTRY(7, "BsysReadBootsystemInfo",
                     int (*)(const char*, char*, char*, char*, char*, u32*, u32*, u32*, u32*, u16*))(
        target.c_str(), b1, b2, b3, b4, &values[0], &values[1], &values[2], &values[3], &value));
    netValue = value;
    name = BufferText(b1, sizeof b1);
    version = BufferText(b2, sizeof b2);
    text3 = BufferText(b3, sizeof b3);
    text4 = BufferText(b4, sizeof b4);
}

void TRqCPU51BootLib::BsysProgramApplication(const std::string& target, u32 v1, u32 v2, u32 v3, u32 v4, u32 v5, u32 v6,
                                             const std::string& t1, const std::string& t2, const std::string& t3,
                                             const std::string& t4, const std::string& t5, const std::string& t6,
                                             TBsysProgressProc progress, TBsysMessageProc message) {
    Checked(TN_ENTRY(8, "BsysProgramApplication",
                     int (*)(const char*, u32, u32, u32, u32, u32, u32, const char*, const char*, const char*,
                             const char*, const char*, const char*, TBsysProgressProc, TBsysMessageProc))(
        target.c_str(), v1, v2, v3, v4, v5, v6, t1.c_str(), t2.c_str(), t3.c_str(), t4.c_str(), t5.c_str(), t6.c_str(),
        progress, message));
}

void TRqCPU51BootLib::BsysReadApplicationInfo(const std::string& target, u32 number, u32 values[5], std::string& name,
                                              std::string& version, std::string& text3) {
    char b1[21] = {}, b2[17] = {}, b3[21] = {};
    const int r = TN_ENTRY(9, "BsysReadApplicationInfo",
                           int (*)(const char*, u32, u32*, u32*, u32*, u32*, u32*, char*, char*, char*))(
        target.c_str(), number, &values[0], &values[1], &values[2], &values[3], &values[4], b1, b2, b3);
    name = BufferText(b1, sizeof b1);
    version = BufferText(b2, sizeof b2);
    text3 = BufferText(b3, sizeof b3);
    Checked(r);
}

int TRqCPU51BootLib::BsysFindApplicationInfo(const std::string& target, const std::string& name, int maximum,
                                             TCPU51_TargetApplicationInfo* entries) {
    return Checked(TN_ENTRY(10, "BsysFindApplicationInfo",
                            int (*)(const char*, const char*, i32, TCPU51_TargetApplicationInfo*))(
        target.c_str(), name.c_str(), maximum, entries));
}

TRqCPU51SuppLib& TRqCPU51SuppLib::GetInstance() {
    return TRqSharedInstance<TRqCPU51SuppLib>::Get([] { return new TRqCPU51SuppLib; });
}

} // namespace TN_IA_NAMESPACE
