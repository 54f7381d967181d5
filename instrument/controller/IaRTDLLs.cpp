#include "instrument/controller/IaRTDLLs.h"

#include <cstring>
#include <dlfcn.h>

namespace TN_IA_NAMESPACE {

namespace {
std::string PackageFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&PackageFolder), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos) return path.substr(0, slash + 1);
    }
    return "./";
}
} // namespace

std::string BufferText(const char* buffer, std::size_t size) { return std::string(buffer, ::strnlen(buffer, size)); }

TRqLibraryBinding::~TRqLibraryBinding() {
    if (FHandle) ::dlclose(FHandle);
}

void TRqLibraryBinding::Rebind(const std::string& fileName) {
    if (FHandle) ::dlclose(FHandle);
    FHandle = nullptr;
    FFileName = fileName;
    FLookups = 0;
    ForgetEntries();
}

void* TRqLibraryBinding::GetDLLEntryPoint(const char* functionName) {
    if (!FHandle) {
        // Only the program folder is searched: a library of the same name elsewhere is never taken.
        FHandle = ::dlopen((PackageFolder() + FFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!FHandle) throw ERQCPULibError("Unable to load library: " + FFileName);
    }
    ++FLookups;
    void* entry = ::dlsym(FHandle, functionName);
    if (!entry)
        throw ERQCPULibError(std::string("Unable to locate function ") + functionName + " in library " + FFileName);
    return entry;
}

// ---- support libraries

using u8 = std::uint8_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;

void TRqSuppLibBinding::ForgetEntries() { std::memset(FSlots, 0, sizeof FSlots); }

void* TRqSuppLibBinding::Entry(int slot, const char* name, bool prefixed) {
    if (!FSlots[slot]) FSlots[slot] = GetDLLEntryPoint(prefixed ? (FPrefix + name).c_str() : name);
    return FSlots[slot];
}

int TRqSuppLibBinding::Checked(int result) {
    if (result < 0) RaiseError(result, SUPP_ErrorTextGet(result));
    return result;
}

#define TN_SUPP(slot, name, prefixed, type) reinterpret_cast<type>(Entry(slot, name, prefixed))

void TRqSuppLibBinding::SUPP_Open(const std::string& address, int udpPort) {
    Checked(TN_SUPP(0, "Open", true, int (*)(const char*, i32))(address.c_str(), udpPort));
}
int TRqSuppLibBinding::SUPP_Close() { return TN_SUPP(1, "Close", true, int (*)())(); }
std::string TRqSuppLibBinding::SUPP_ErrorTextGet(int error) {
    const char* text = TN_SUPP(2, "ErrorTextGet", true, const char* (*)(i32))(error);
    return text ? text : "";
}
void TRqSuppLibBinding::SUPP_RemoteReset() { Checked(TN_SUPP(3, "RemoteReset", true, int (*)())()); }
void TRqSuppLibBinding::PERCOM_Init() { Checked(TN_SUPP(4, "PERCOM_Init", false, int (*)())()); }
void TRqSuppLibBinding::PERCOM_Reset(int value) { Checked(TN_SUPP(5, "PERCOM_Reset", false, int (*)(i32))(value)); }
int TRqSuppLibBinding::PERCOM_Open(int slave, int p1, int p2) {
    return Checked(TN_SUPP(6, "PERCOM_Open", false, int (*)(i32, i32, i32))(slave, p1, p2));
}
void TRqSuppLibBinding::PERCOM_Send(int channel, int length, const u8* data) {
    Checked(TN_SUPP(7, "PERCOM_Send", false, int (*)(i32, i32, const u8*))(channel, length, data));
}
int TRqSuppLibBinding::PERCOM_Receive(int count, const i32* channels, u8* buffer, i32* channelOut, int timeoutMs) {
    return Checked(TN_SUPP(8, "PERCOM_Receive", false, int (*)(i32, const i32*, u8*, i32*, i32))(
        count, channels, buffer, channelOut, timeoutMs));
}
void TRqSuppLibBinding::PERCOM_Broadcast(int value) {
    Checked(TN_SUPP(9, "PERCOM_Broadcast", false, int (*)(i32))(value));
}
void TRqSuppLibBinding::PERCOM_Close(int channel) { Checked(TN_SUPP(10, "PERCOM_Close", false, int (*)(i32))(channel)); }
int TRqSuppLibBinding::PERCOM_Debug(int slave, int length, const u8* data, u8* reply) {
    return Checked(TN_SUPP(11, "PERCOM_Debug", false, int (*)(i32, i32, const u8*, u8*))(slave, length, data, reply));
}
int TRqSuppLibBinding::PERCOM_TraceStart(int mode) { return TN_SUPP(12, "PERCOM_TraceStart", false, int (*)(i32))(mode); }
int TRqSuppLibBinding::PERCOM_TraceStop() { return TN_SUPP(13, "PERCOM_TraceStop", false, int (*)())(); }
int TRqSuppLibBinding::PERCOM_TraceRead(u8* buffer) { return TN_SUPP(14, "PERCOM_TraceRead", false, int (*)(u8*))(buffer); }
void TRqSuppLibBinding::CNTRL_Attach(i32 slave, int subSlave, int protocol) {
    Checked(TN_SUPP(15, "CNTRL_Attach", false, int (*)(i32, i32, i32))(slave, subSlave, protocol));
}
void TRqSuppLibBinding::CNTRL_Detach() { Checked(TN_SUPP(16, "CNTRL_Detach", false, int (*)())()); }
void TRqSuppLibBinding::CNTRL_ReadMemory(u32 address, u32 length, u8* buffer) {
    Checked(TN_SUPP(17, "CNTRL_ReadMemory", false, int (*)(u32, u32, u8*))(address, length, buffer));
}
void TRqSuppLibBinding::CNTRL_WriteMemory(u32 address, u32 length, const u8* data) {
    Checked(TN_SUPP(18, "CNTRL_WriteMemory", false, int (*)(u32, u32, const u8*))(address, length, data));
}
void TRqSuppLibBinding::CNTRL_FillMemory(u32 address, u32 count, u8 value) {
    Checked(TN_SUPP(19, "CNTRL_FillMemory", false, int (*)(u32, u32, u8))(address, count, value));
}
void TRqSuppLibBinding::CNTRL_EraseFlash(i32 value) {
    Checked(TN_SUPP(20, "CNTRL_EraseFlash", false, int (*)(i32))(value));
}
void TRqSuppLibBinding::CNTRL_GetApplicationInfo(u8* info) {
    Checked(TN_SUPP(21, "CNTRL_GetApplicationInfo", false, int (*)(u8*))(info));
}
void TRqSuppLibBinding::CNTRL_GetPrintInfo(u8* info) {
    Checked(TN_SUPP(22, "CNTRL_GetPrintInfo", false, int (*)(u8*))(info));
}
void TRqSuppLibBinding::CNTRL_StartApplication() { Checked(TN_SUPP(23, "CNTRL_StartApplication", false, int (*)())()); }
void TRqSuppLibBinding::CNTRL_WriteFile(const std::string& file) {
    Checked(TN_SUPP(24, "CNTRL_WriteFile", false, int (*)(const char*))(file.c_str()));
}
void TRqSuppLibBinding::CNTRL_Abort() { TN_SUPP(25, "CNTRL_Abort", false, void (*)())(); }
int TRqSuppLibBinding::CNTRL_GetProgress() { return TN_SUPP(26, "CNTRL_GetProgress", false, int (*)())(); }
void TRqSuppLibBinding::CNTRL_SetProgressProc(TCntrlProgressProc proc) {
    TN_SUPP(27, "CNTRL_SetProgressProc", false, void (*)(TCntrlProgressProc))(proc);
}

} // namespace TN_IA_NAMESPACE
