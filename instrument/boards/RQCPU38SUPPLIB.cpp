// The support library of the CPU38 board: board services, the peripheral bus, the bus trace, error texts and
// the slave controllers; every operation on a handle (H_) and on the default connection (handle -2).

#include "instrument/boards/SupportConnection.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <mutex>

using namespace Boards;

extern "C" {
int TMB_Open(std::int32_t* handle, const char* address, std::int32_t portOrBaud);
void TMB_Close(std::int32_t* handle);
}

namespace {

constexpr std::int32_t kDefaultHandle = -2;
constexpr int kNotOpen = -3001;

HandleTable<SupportConnection>& Table() {
    static HandleTable<SupportConnection> table;
    return table;
}

template <class F>
int With(std::int32_t handle, F&& f) {
    auto c = Table().Find(handle);
    return c ? f(*c) : kNotOpen;
}

int Simple(SupportConnection& c, int channel, const Bytes& request) {
    std::uint8_t rep[1];
    int n = c.Exchange(channel, request, rep, 1);
    if (n < 0) return n;
    return n == 1 ? 0 : scReply;
}

// The board's answer to starting a target application.
int StartStatus(SupportConnection& c, std::uint8_t application) {
    std::uint8_t rep[2];
    int n = c.Exchange(1, {3, application}, rep, 2);
    if (n < 0) return n;
    if (n != 2) return scReply;
    switch (rep[1]) {
    case 0:
    case 2: return 0;
    case 1: return scNotAvailable;
    case 3: return scInUse;
    default: return scCannotStart;
    }
}

struct ErrorText {
    int Code;
    const char* Text;
};
const ErrorText kErrorTexts[] = {
    {-4011, "CNTRL: A controller is already attached"},
    {-4012, "CNTRL: There is no controller attached"},
    {-4013, "CNTRL: Timeout while waiting for a response"},
    {-4014, "CNTRL: Invalid response size received"},
    {-4015, "CNTRL: Invalid response format received"},
    {-4016, "CNTRL: Error flag is set in response"},
    {-4017, "CNTRL: The command has been aborted by the user"},
    {-4018, "CNTRL: This command is not not supported"},
    {-4019, "CNTRL: Access to S-Record/HEX file failed"},
    {-4001, "SUPP38: Invalid parameter in function call"},
    {-4002, "SUPP38: Invalid response from target received"},
    {-4003, "SUPP38: Cannot start target application"},
    {-4004, "SUPP38: Target application not available"},
    {-4005, "SUPP38: Target application is already running"},
    {-4006, "SUPP38: Resources for target application in use"},
    {-1001, "TMB: Asynch setup error"},
    {-1002, "TMB: Asynch receive timeout"},
    {-1003, "TMB: Asynch receive error"},
    {-1004, "TMB: Asynch receive format error"},
    {-1005, "TMB: Asynch receive BCC error"},
    {-1006, "TMB: Asynch receive overflow"},
    {-1007, "TMB: Asynch transmit error"},
    {-1101, "TMB: UDP socket error detected"},
    {-1102, "TMB: UDP receive timeout"},
    {-3001, "TMB: No response from target"},
    {-3002, "TMB: Invalid parameter in function call"},
    {-3003, "TMB: Target is not connected"},
    {-3004, "TMB: Answer from target to big"},
    {-3005, "TMB: Illegal response from target received"},
    {-3006, "TMB: Target connection already open"},
    {-11001, "PERCOM: Invalid parameter in function call"},
    {-11002, "PERCOM: Multiple receive requests for one channel"},
    {-11003, "PERCOM: Slave connection already open"},
    {-11004, "PERCOM: No free channel available"},
    {-11005, "PERCOM: Channel is not in the open state"},
    {-11006, "PERCOM: Receive buffer to small"},
    {-11007, "PERCOM: Function terminated by reset"},
    {-12001, "PARLINK: Slave does not exist"},
    {-12002, "PARLINK: No free channel available"},
    {-12003, "PARLINK: Transmit timeout"},
    {-12004, "PARLINK: Receive timeout"},
    {-12005, "PARLINK: Slave has no buffer to receive data"},
    {-12006, "PARLINK: Slave buffer to small"},
    {-12007, "PARLINK: No support for parallel slaves available"},
    {-13001, "QUBLINK: Fifo transmit timeout"},
    {-13002, "QUBLINK: No response from slave"},
    {-13003, "QUBLINK: Slave has no buffer to receive data"},
    {-13004, "QUBLINK: Slave buffer to small"},
    {-13005, "QUBLINK: BCC error detected"},
    {-13006, "QUBLINK: Slave to Slave, buffer to small"},
    {-13007, "QUBLINK: Slave to Slave, BCC error detected"},
    {-13008, "QUBLINK: Slave to Slave, destination slave not open"},
    {-13009, "QUBLINK: Receive data block to big"},
    {-13010, "QUBLINK: No response from interface chip"},
    {-13011, "QUBLINK: Slave not open"},
    {-14001, "PERCOM: Debugger answer timeout"},
    {-14002, "PERCOM: Debugger not installed"},
    {-14003, "PERCOM: Debugger receive buffer to small"},
    {-16001, "PARLINK Test: Data ready interrupt active"},
    {-16002, "PARLINK Test: DMA0 request active"},
    {-16003, "PARLINK Test: DMA1 request active"},
};
static_assert(sizeof kErrorTexts / sizeof kErrorTexts[0] == 61);

char gErrorText[128];

} // namespace

// ---- connection

TN_BOARD_EXPORT int H_SUPP38_Open(std::int32_t* handle, const char* address, std::int32_t portOrBaud) {
    if (!handle) return scParam;
    if (*handle != 0 && Table().Contains(*handle)) return -3006;
    auto c = std::make_shared<SupportConnection>();
    if (int r = TMB_Open(&c->LinkHandle, address ? address : "", portOrBaud)) return r;
    std::int32_t h = *handle;
    if (!Table().Insert(h, c)) {
        TMB_Close(&c->LinkHandle);
        return -3006;
    }
    *handle = h;
    return 0;
}
TN_BOARD_EXPORT int SUPP38_Open(const char* address, std::int32_t portOrBaud) {
    std::int32_t h = kDefaultHandle;
    return H_SUPP38_Open(&h, address, portOrBaud);
}

TN_BOARD_EXPORT int H_SUPP38_Close(std::int32_t handle) {
    if (auto c = Table().Remove(handle)) {
        if (c->BusChannel >= 0) c->Detach();
        TMB_Close(&c->LinkHandle);
    }
    return 0;
}
TN_BOARD_EXPORT int SUPP38_Close() { return H_SUPP38_Close(kDefaultHandle); }

TN_BOARD_EXPORT const char* SUPP38_ErrorTextGet(std::int32_t code) {
    for (const ErrorText& e : kErrorTexts)
        if (e.Code == code) {
            std::snprintf(gErrorText, sizeof gErrorText, "%s", e.Text);
            return gErrorText;
        }
    if (code >= -15999 && code <= -15000)
        std::snprintf(gErrorText, sizeof gErrorText, "QUBLINK: Qublink test error (%i)", code + 10000);
    else if (code >= -19999 && code <= -19000)
        std::snprintf(gErrorText, sizeof gErrorText, "PERCOM: Internal software error (%i)", code + 10000);
    else
        std::snprintf(gErrorText, sizeof gErrorText, "SUPP38: Unknown error number (%i)", code);
    return gErrorText;
}
TN_BOARD_EXPORT const char* H_SUPP38_ErrorTextGet(std::int32_t, std::int32_t code) { return SUPP38_ErrorTextGet(code); }

// ---- operations: each an H_ form on a handle and a plain form on the default connection

#define TN_SUPP_OP(name, params, args, body)                                                                       \
    TN_BOARD_EXPORT int H_##name(std::int32_t handle TN_COMMA_PARAMS params) {                                     \
        return With(handle, [&](SupportConnection& c) { return body; });                                           \
    }                                                                                                              \
    TN_BOARD_EXPORT int name params { return H_##name(kDefaultHandle TN_COMMA_ARGS args); }
#define TN_COMMA_PARAMS(...) __VA_OPT__(, ) __VA_ARGS__
#define TN_COMMA_ARGS(...) __VA_OPT__(, ) __VA_ARGS__

using i32 = std::int32_t;
using u32 = std::uint32_t;
using u8 = std::uint8_t;

namespace {
int SetIp(SupportConnection& c, const char* text) {
    // The socket library's parser; a text it cannot read goes out as four bytes 255.
    const in_addr_t a = ::inet_addr(text ? text : "");
    const u8* b = reinterpret_cast<const u8*>(&a);
    return Simple(c, 1, {12, b[3], b[2], b[1], b[0]});
}

int ResultOf(SupportConnection& c, const Bytes& req) {
    std::uint8_t rep[3];
    int n = c.Exchange(2, req, rep, 3);
    if (n < 0) return n;
    if (n != 3) return scReply;
    int result = GetS16(rep + 1);
    return result == 0 ? 0 : result - 10000;
}

int Debug(SupportConnection& c, i32 slave, i32 length, const u8* data, u8* reply) {
    if (length < 0 || length > 250 || (length && !data)) return scParam;
    Bytes req{7};
    if (slave >= 0 && slave <= 30) {
        req.push_back(static_cast<u8>(slave));
    } else {
        req.push_back(255);
        PutU32(req, static_cast<u32>(slave));
    }
    PutU16(req, static_cast<u32>(length));
    req.insert(req.end(), data, data + length);
    std::uint8_t rep[253];
    int n = c.Exchange(2, req, rep, sizeof rep);
    if (n < 0) return n;
    if (n < 3) return scReply;
    int len = GetS16(rep + 1);
    if (len < 0) return len - 10000;
    const int held = n - 3;
    if (reply) std::memcpy(reply, rep + 3, static_cast<std::size_t>(std::min(held, len)));
    return held < len ? scReply : len;
}

int TraceRead(SupportConnection& c, u8* buffer) {
    std::uint8_t rep[1027];
    int n = c.Exchange(4, {3}, rep, sizeof rep);
    if (n < 0) return n;
    if (n < 3) return scReply;
    const int len = static_cast<int>(GetU16(rep + 1));
    const int held = n - 3;
    if (buffer) std::memcpy(buffer, rep + 3, static_cast<std::size_t>(std::min(held, len)));
    return held < len ? scReply : len;
}
} // namespace

TN_SUPP_OP(SUPP38_SetIp, (const char* address), (address), SetIp(c, address))
TN_SUPP_OP(SUPP38_RemoteReset, (), (), Simple(c, 1, {8}))
TN_SUPP_OP(PERCOM_Init, (), (), StartStatus(c, 2))
TN_SUPP_OP(PERCOM_Reset, (i32 value), (value), ResultOf(c, {1, static_cast<u8>(value)}))
TN_SUPP_OP(PERCOM_Open, (i32 slave, i32 p1, i32 p2), (slave, p1, p2), c.PercomOpen(slave, p1, p2))
TN_SUPP_OP(PERCOM_Send, (i32 channel, i32 length, const u8* data), (channel, length, data),
           c.PercomSend(channel, length, data))
TN_SUPP_OP(PERCOM_Receive, (i32 count, const i32* channels, u8* buffer, i32* channelOut, i32 timeoutMs),
           (count, channels, buffer, channelOut, timeoutMs),
           c.PercomReceive(count, channels, buffer, channelOut, timeoutMs))
TN_SUPP_OP(PERCOM_Broadcast, (i32 value), (value), ResultOf(c, {5, static_cast<u8>(value)}))
TN_SUPP_OP(PERCOM_Close, (i32 channel), (channel), c.PercomClose(channel))
TN_SUPP_OP(PERCOM_Debug, (i32 slave, i32 length, const u8* data, u8* reply), (slave, length, data, reply),
           Debug(c, slave, length, data, reply))
TN_SUPP_OP(PERCOM_TraceStart, (i32 mode), (mode),
           [&] {
               int r = StartStatus(c, 4);
               return r ? r : Simple(c, 4, {1, static_cast<u8>(mode)});
           }())
TN_SUPP_OP(PERCOM_TraceStop, (), (), Simple(c, 4, {2}))
TN_SUPP_OP(PERCOM_TraceRead, (u8 * buffer), (buffer), TraceRead(c, buffer))

TN_SUPP_OP(CNTRL_Attach, (i32 slave, i32 node, i32 protocol), (slave, node, protocol), c.Attach(slave, node, protocol))
TN_SUPP_OP(CNTRL_Detach, (), (), c.Detach())
TN_SUPP_OP(CNTRL_ReadMemory, (u32 address, u32 length, u8* buffer), (address, length, buffer),
           c.ReadMemory(address, length, buffer))
TN_SUPP_OP(CNTRL_WriteMemory, (u32 address, u32 length, const u8* data), (address, length, data),
           c.WriteMemory(address, length, data))
TN_SUPP_OP(CNTRL_FillMemory, (u32 address, u32 length, u8 value), (address, length, value),
           c.FillMemory(address, length, value))
TN_SUPP_OP(CNTRL_EraseFlash, (i32 address), (address), c.EraseFlash(address))
TN_SUPP_OP(CNTRL_GetApplicationInfo, (u8 * info), (info), c.GetApplicationInfo(info))
TN_SUPP_OP(CNTRL_GetPrintInfo, (u8 * info), (info), c.GetPrintInfo(info))
TN_SUPP_OP(CNTRL_StartApplication, (), (), c.StartApplication())
TN_SUPP_OP(CNTRL_WriteFile, (const char* file), (file), file ? c.WriteFile(file) : int(ccFile))
TN_SUPP_OP(CNTRL_GetProgress, (), (), c.Progress.load())

TN_BOARD_EXPORT void H_CNTRL_Abort(i32 handle) {
    if (auto c = Table().Find(handle)) c->Abort = true;
}
TN_BOARD_EXPORT void CNTRL_Abort() { H_CNTRL_Abort(kDefaultHandle); }

TN_BOARD_EXPORT void H_CNTRL_SetProgressProc(i32 handle, CntrlProgressProc proc) {
    if (auto c = Table().Find(handle)) c->Proc = proc;
}
TN_BOARD_EXPORT void CNTRL_SetProgressProc(CntrlProgressProc proc) { H_CNTRL_SetProgressProc(kDefaultHandle, proc); }
