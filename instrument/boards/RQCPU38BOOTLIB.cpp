// The boot library of the CPU38 board: the boot protocol over the boot link, every operation on a handle
// (H_TARGET_) and on the default connection (TARGET_, handle -2 in every thread).

#include "instrument/boards/BoardLink.h"
#include "instrument/boards/BootProtocol.h"

#include <cstring>
#include <mutex>

using namespace Boards;

extern "C" {
int DLL_Open(std::int32_t* handle, const char* address);
void DLL_Close(std::int32_t* handle);
int DLL_Transaction(std::int32_t handle, std::int32_t length, const std::uint8_t* request, std::int32_t capacity,
                    std::uint8_t* reply, std::int32_t extraMs);
}

namespace {

constexpr std::int32_t kDefaultHandle = -2;

class BootConnection final : public BootSession {
public:
    BootConnection() : BootSession(false) {}
    int Transact(const Bytes& request, std::uint8_t* reply, int capacity, int extraMs) override {
        return DLL_Transaction(LinkHandle, static_cast<std::int32_t>(request.size()), request.data(), capacity, reply,
                               extraMs);
    }
    std::int32_t LinkHandle = 0;
    std::string Address;
    std::mutex ProcLock;
    TargetProgressProc Proc = nullptr;
    void* User = nullptr;
};

HandleTable<BootConnection>& Table() {
    static HandleTable<BootConnection> table;
    return table;
}

template <class F>
int With(std::int32_t handle, F&& f) {
    auto c = Table().Find(handle);
    return c ? f(*c) : lcNotOpen;
}

} // namespace

// ---- opening and closing

TN_BOARD_EXPORT int H_TARGET_Open(std::int32_t* handle, const char* address) {
    if (!handle) return bcParam;
    if (*handle != 0 && Table().Contains(*handle)) return lcAlreadyOpen;
    auto c = std::make_shared<BootConnection>();
    if (int r = DLL_Open(&c->LinkHandle, address ? address : "")) return r;
    c->Address = std::string(address ? address : "").substr(0, 39);
    c->Progress = 1000;
    std::int32_t h = *handle;
    if (!Table().Insert(h, c)) {
        DLL_Close(&c->LinkHandle);
        return lcAlreadyOpen;
    }
    *handle = h;
    return 0;
}
TN_BOARD_EXPORT int TARGET_Open(const char* address) {
    std::int32_t h = kDefaultHandle;
    return H_TARGET_Open(&h, address);
}

TN_BOARD_EXPORT void H_TARGET_Close(std::int32_t handle) {
    if (auto c = Table().Remove(handle)) {
        DLL_Close(&c->LinkHandle);
        c->Address.clear();
        c->Progress = 0;
    }
}
TN_BOARD_EXPORT void TARGET_Close() { H_TARGET_Close(kDefaultHandle); }

TN_BOARD_EXPORT int H_TARGET_Get(std::int32_t handle, char* buffer, std::int32_t size) {
    return With(handle, [&](BootConnection& c) {
        const std::int32_t need = static_cast<std::int32_t>(c.Address.size()) + 1;
        if (!buffer || size == 0) return size && need > size ? int(lcInvalid) : 0;
        if (need > size) return int(lcInvalid);
        std::memcpy(buffer, c.Address.c_str(), static_cast<std::size_t>(need));
        return 0;
    });
}
TN_BOARD_EXPORT int TARGET_Get(char* buffer, std::int32_t size) { return H_TARGET_Get(kDefaultHandle, buffer, size); }

// ---- progress

TN_BOARD_EXPORT void H_TARGET_Abort(std::int32_t handle) {
    if (auto c = Table().Find(handle)) c->Abort = true;
}
TN_BOARD_EXPORT void TARGET_Abort() { H_TARGET_Abort(kDefaultHandle); }

TN_BOARD_EXPORT int H_TARGET_GetProgress(std::int32_t handle) {
    return With(handle, [](BootConnection& c) { return c.Progress.load(); });
}
TN_BOARD_EXPORT int TARGET_GetProgress() { return H_TARGET_GetProgress(kDefaultHandle); }

TN_BOARD_EXPORT void H_TARGET_SetProgressProc(std::int32_t handle, TargetProgressProc proc, void* user) {
    auto c = Table().Find(handle);
    if (!c) return;
    if (proc)
        c->ProgressProc = [proc, user](int p) { return proc(p, user); };
    else
        c->ProgressProc = nullptr;
}
TN_BOARD_EXPORT void TARGET_SetProgressProc(TargetProgressProc proc, void* user) {
    H_TARGET_SetProgressProc(kDefaultHandle, proc, user);
}

// ---- operations: each an H_ form on a handle and a plain form on the default connection

#define TN_TARGET_OP(name, params, args, body)                                                                     \
    TN_BOARD_EXPORT int H_TARGET_##name(std::int32_t handle TN_COMMA_PARAMS params) {                              \
        return With(handle, [&](BootConnection& c) { return body; });                                              \
    }                                                                                                              \
    TN_BOARD_EXPORT int TARGET_##name params { return H_TARGET_##name(kDefaultHandle TN_COMMA_ARGS args); }
#define TN_COMMA_PARAMS(...) __VA_OPT__(, ) __VA_ARGS__
#define TN_COMMA_ARGS(...) __VA_OPT__(, ) __VA_ARGS__

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;

TN_TARGET_OP(ReadBlock, (u32 address, u32 length, u8* buffer), (address, length, buffer),
             c.ReadBlock(address, length, buffer))
TN_TARGET_OP(ReadFile, (u32 address, u32 length, const char* file), (address, length, file),
             file ? c.ReadFile(address, length, file) : int(bcFile))
TN_TARGET_OP(WriteBlock, (u32 address, u32 length, const u8* data), (address, length, data),
             c.WriteBlock(address, length, data))
TN_TARGET_OP(WriteFile, (const char* file), (file), file ? c.WriteFile(file) : int(bcFile))
TN_TARGET_OP(EraseFlash, (u32 sector), (sector), c.EraseFlash(sector))
TN_TARGET_OP(EraseEpld, (), (), c.EraseEpld())
TN_TARGET_OP(ProgramEpld, (const char* user, const char* fuse1, const char* fuse2), (user, fuse1, fuse2),
             c.ProgramEpld(user, fuse1 ? fuse1 : "", fuse2 ? fuse2 : ""))
TN_TARGET_OP(VerifyEpld, (const char* user, const char* fuse1, const char* fuse2), (user, fuse1, fuse2),
             c.VerifyEpld(user, fuse1 ? fuse1 : "", fuse2 ? fuse2 : ""))
TN_TARGET_OP(ReadEpldVersion, (char* version), (version), c.ReadEpldVersion(version))
TN_TARGET_OP(Reboot, (std::int32_t mode), (mode), c.Reboot(mode))
TN_TARGET_OP(Start, (u32 address), (address), c.Start(address))
TN_TARGET_OP(CalcSum, (u32 address, u32 length, u32* sum), (address, length, sum), c.CalcSum(address, length, sum))
TN_TARGET_OP(TestRam, (u32 address, u32 length, u32* value), (address, length, value),
             c.TestRam(address, length, value))
TN_TARGET_OP(GetHardwareInfo, (TargetHardwareInfo * info), (info), c.GetHardwareInfo(info))
TN_TARGET_OP(GetBootSystemInfo, (TargetInfoRecord * info), (info), c.GetBootSystemInfo(info))
TN_TARGET_OP(GetApplicationInfo, (u32 address, TargetInfoRecord* info), (address, info),
             c.GetApplicationInfo(address, info))
TN_TARGET_OP(FindApplication, (u16 offset, u16 length, const u8* pattern, u16 maximum, u32* addresses),
             (offset, length, pattern, maximum, addresses),
             c.FindApplication(offset, length, pattern, maximum, addresses))
TN_TARGET_OP(SetBootSystemInfo, (const TargetInfoRecord* info), (info), c.SetBootSystemInfo(info))
TN_TARGET_OP(GetNetworkInfo, (TTargetNetworkInfo * info), (info), c.GetNetworkInfo(info))
TN_TARGET_OP(SetNetworkInfo, (const TTargetNetworkInfo* info), (info), c.SetNetworkInfo(info))
TN_TARGET_OP(GetIO, (u32 * value), (value), c.ReadWord(212, value))
TN_TARGET_OP(GetSerialNr, (u32 * value), (value), c.ReadWord(214, value))
TN_TARGET_OP(GetSystemId, (u32 * value), (value), c.ReadWord(213, value))
TN_TARGET_OP(ReadProduction, (u16 * v1, u16* v2, u16* v3, u8* f11, u8* f9, u8* f42), (v1, v2, v3, f11, f9, f42),
             c.ReadProduction(v1, v2, v3, f11, f9, f42))
TN_TARGET_OP(FormatProduction, (u16 v1, u16 v2, u16 v3, const u8* f11, const u8* f9, const u8* f42),
             (v1, v2, v3, f11, f9, f42), c.FormatProduction(v1, v2, v3, f11, f9, f42))
TN_TARGET_OP(ReadPrdEprom, (u16 address, u16 length, u8* buffer), (address, length, buffer),
             c.ReadPrdEprom(address, length, buffer))
TN_TARGET_OP(WritePrdEprom, (u16 address, u16 length, const u8* data), (address, length, data),
             c.WritePrdEprom(address, length, data))
TN_TARGET_OP(WriteProtectPrdEprom, (u8 flag), (flag), c.WriteProtectPrdEprom(flag))
TN_TARGET_OP(StartApplication, (u32 infoAddress), (infoAddress), c.StartApplication(infoAddress))
