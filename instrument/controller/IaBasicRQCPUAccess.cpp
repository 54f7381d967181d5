#include "instrument/controller/IaBasicRQCPUAccess.h"

#include "instrument/controller/IaControllerInfoParser.h"
#include "instrument/controller/IaRQ38DLLs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <chrono>
#include <thread>

namespace TN_IA_NAMESPACE {

namespace {

const std::string& LineAt(const std::vector<std::string>& lines, int i) {
    if (i < 0 || i >= static_cast<int>(lines.size()))
        throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, i));
    return lines[static_cast<std::size_t>(i)];
}
std::uint32_t Value(const std::vector<std::string>& lines, int i) {
    return static_cast<std::uint32_t>(Rtl::StrToInt64(Rtl::Trim(LineAt(lines, i))));
}
#if !defined(TN_IA_SERVICE_BUILD)
void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
#endif

} // namespace

// ---- boot system

namespace {
TRqCPUBootLib* SharedBootLib(TSupportedRQCPUType type) {
    switch (type) {
    case TSupportedRQCPUType::sctCPU51: return &TRqCPU51BootLib::GetInstance();
    case TSupportedRQCPUType::sctCPU38: return &TRqCPU38BootLib::GetInstance();
    }
    return nullptr;
}
TRqCPUSuppLib* SharedSuppLib(TSupportedRQCPUType type) {
    switch (type) {
    case TSupportedRQCPUType::sctCPU51: return &TRqCPU51SuppLib::GetInstance();
    case TSupportedRQCPUType::sctCPU38: return &TRqCPU38SuppLib::GetInstance();
    }
    return nullptr;
}
} // namespace

#if defined(TN_IA_SERVICE_BUILD)
TIaBootSystem::TIaBootSystem(TSupportedRQCPUType type) : CPUType(type) {}
TRqCPUBootLib* TIaBootSystem::GetBootLib() const { return SharedBootLib(CPUType); }
int TIaBootSystem::Connect(const std::string& address) { return GetBootLib()->BsysConnect(address); }
int TIaBootSystem::Disconnect() { return GetBootLib()->BsysDisconnect(); }
bool TIaBootSystem::IsConnected() { return GetBootLib()->BsysIsConnected(); }
#else
TIaBootSystem::TIaBootSystem(TSupportedRQCPUType type) : CPUType(type), BootLib(SharedBootLib(type)) {}
TRqCPUBootLib* TIaBootSystem::GetBootLib() const { return BootLib; }
#endif

bool TIaBootSystem::CheckConnection(const std::string& address) {
    try {
        TRTBootsystemInfo info;
        GetRTBootsystemInfo(address, info);
    } catch (const EBootLibError&) {
        return false;
    }
#if defined(TN_IA_SERVICE_BUILD)
    // The check leaves no connection behind: the next boot-system call opens its own.
    Disconnect();
#endif
    return true;
}

void TIaBootSystem::GetRTBootsystemInfo(const std::string& address, TRTBootsystemInfo& info) {
    TRqCPUBootLib* const lib = GetBootLib();
    if (auto* b51 = dynamic_cast<TRqCPU51BootLib*>(lib)) {
        info.InfoValues[4] = info.InfoValues[5] = info.InfoValues[6] = 0;
        b51->BsysReadBootsystemInfo(address, info.Name, info.Version, info.AddressText1, info.AddressText2,
                                    info.InfoValues, info.NetValue);
    } else if (auto* b38 = dynamic_cast<TRqCPU38BootLib*>(lib)) {
        b38->BsysReadBootsystemInfo(address, info.Name, info.Version, info.AddressText1, info.AddressText2,
                                    info.InfoValues, info.NetValue);
    }
}

void TIaBootSystem::GetRTHardwareInfo(const std::string& address, TRQCPUHardwareInfo& info) {
    GetBootLib()->BsysReadHardwareInfo(address, info.HwValues, info.MacAddress, info.Memory, info.IOBits,
                                       info.SystemId);
}

void TIaBootSystem::Reboot(const std::string& address) { GetBootLib()->BsysReboot(address, 0); }

void TIaBootSystem::DeleteApp(const std::string& address, const std::string& name) {
    GetBootLib()->BsysDeleteApplication(address, name);
}

int TIaBootSystem::FindRTAppInfos(const std::string& address, const std::string& name, TRTTargetAppInfoList* list) {
    TRqCPUBootLib* const lib = GetBootLib();
    if (auto* b51 = dynamic_cast<TRqCPU51BootLib*>(lib)) {
        TCPU51_TargetApplicationInfo entries[5] = {};
        const int n = b51->BsysFindApplicationInfo(address, name, 5, entries);
        for (int i = 0; i < n && i < 5 && list; ++i) {
            TRTTargetAppInfo& e = (*list)[i];
            for (int k = 0; k < 8; ++k) e.InfoValues[k] = k < 5 ? entries[i].Words[k] : 0;
            e.Name = BufferText(entries[i].Name, sizeof entries[i].Name);
            e.Version = BufferText(entries[i].Version, sizeof entries[i].Version);
            e.Text.clear();
        }
        return n;
    }
    if (auto* b38 = dynamic_cast<TRqCPU38BootLib*>(lib)) {
        TCPU38_TargetApplicationInfo entries[5] = {};
        const int n = b38->BsysFindApplicationInfo(address, name, 5, entries);
        for (int i = 0; i < n && i < 5 && list; ++i) {
            TRTTargetAppInfo& e = (*list)[i];
            for (int k = 0; k < 8; ++k) e.InfoValues[k] = entries[i].Words[k];
            e.Name = BufferText(entries[i].Name, sizeof entries[i].Name);
            e.Version = BufferText(entries[i].Version, sizeof entries[i].Version);
            e.Text = BufferText(entries[i].Text, sizeof entries[i].Text);
        }
        return n;
    }
    return 0;
}

void TIaBootSystem::GetRTAppInfo(const std::string& address, std::uint32_t number, TRTTargetAppInfo& info,
                                 std::string& extra) {
    TRqCPUBootLib* const lib = GetBootLib();
    if (auto* b51 = dynamic_cast<TRqCPU51BootLib*>(lib)) {
        info.InfoValues[5] = info.InfoValues[6] = info.InfoValues[7] = 0;
        info.Text.clear();
        b51->BsysReadApplicationInfo(address, number, info.InfoValues, info.Name, info.Version, extra);
    } else if (auto* b38 = dynamic_cast<TRqCPU38BootLib*>(lib)) {
        extra.clear();
        b38->BsysReadApplicationInfo(address, number, info.InfoValues, info.Name, info.Version, info.Text);
    }
}

// ---- support channel

#if defined(TN_IA_SERVICE_BUILD)
TIaSupportChannel::TIaSupportChannel(TSupportedRQCPUType type) : CPUType(type) {}
TRqCPUSuppLib* TIaSupportChannel::GetSuppLib() const { return SharedSuppLib(CPUType); }
#else
TIaSupportChannel::TIaSupportChannel(TSupportedRQCPUType type) : CPUType(type), SuppLib(SharedSuppLib(type)) {}
TRqCPUSuppLib* TIaSupportChannel::GetSuppLib() const { return SuppLib; }
#endif

// ---- control channel

template <class F>
void TIaControlChannelCommands::Exchange(const std::string& address, F&& body) {
    FSocket.IPAddr = address;
    FSocket.Port = Port;
#if defined(TN_IA_SERVICE_BUILD)
    // A failed connect raises its socket error with the socket closed already.
    FSocket.SConnect();
#else
    const std::string error = FSocket.SConnect();
    if (!error.empty()) {
        const std::size_t comma = error.find(',');
        const int code = Rtl::StrToIntDef(error.substr(0, comma), 0);
        std::string text = comma == std::string::npos ? error : error.substr(comma + 1);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        throw EIaSocketError(code, text);
    }
#endif
    try {
        body(FSocket);
    } catch (...) {
        FSocket.SClose();
        throw;
    }
    FSocket.SClose();
}

void TIaControlChannelCommands::CloseWait() {
#if defined(TN_IA_SERVICE_BUILD)
    Clock->Sleep(2000);
#else
    Sleep(CloseWaitMs);
#endif
}

void TIaControlChannelCommands::GetControllerInfo(const std::string& address, std::string& info) {
    Exchange(address, [&](TIaSocket& s) { s.TransmitMessage(13, "?", info, 10); });
}

int TIaControlChannelCommands::GetProjectPhaseID(const std::string& address) {
    std::string reply;
    Exchange(address, [&](TIaSocket& s) { s.TransmitMessage(14, "?", reply, 5); });
    const std::vector<std::string> lines = SplitReplyLines(reply);
    return lines.empty() ? -1 : Rtl::StrToIntDef(Rtl::Trim(lines[0]), -1);
}

void TIaControlChannelCommands::GetRTAppInfo(const std::string& address, TRTTargetAppInfo& info) {
    std::string reply;
    Exchange(address, [&](TIaSocket& s) { s.TransmitMessage(10, "?", reply, 5); });
    const std::vector<std::string> lines = SplitReplyLines(reply);
    for (int i = 0; i < 5; ++i) info.InfoValues[i] = Value(lines, i);
    info.InfoValues[5] = info.InfoValues[6] = info.InfoValues[7] = 0;
    info.Name = Rtl::Trim(LineAt(lines, 5));
    info.Version = lines.size() >= 7 ? Rtl::Trim(lines[6]) : std::string();
    info.Text.clear();
}

void TIaControlChannelCommands::GetRTBootsystemInfo(const std::string& address, TRTBootsystemInfo& info) {
    std::string reply;
    Exchange(address, [&](TIaSocket& s) { s.TransmitMessage(11, "?", reply, 5); });
    const std::vector<std::string> lines = SplitReplyLines(reply);
    for (int i = 0; i < 4; ++i) info.InfoValues[i] = Value(lines, i);
    info.InfoValues[4] = info.InfoValues[5] = info.InfoValues[6] = 0;
    info.Name = Rtl::Trim(LineAt(lines, 4));
    info.Version = Rtl::Trim(LineAt(lines, 5));
    info.NetValue = Value(lines, 6);
    info.AddressText1 = Rtl::Trim(LineAt(lines, 7));
    info.AddressText2 = Rtl::Trim(LineAt(lines, 8));
}

void TIaControlChannelCommands::GetRTHardwareInfo(const std::string& address, TRQCPUHardwareInfo& info) {
    std::string reply;
    Exchange(address, [&](TIaSocket& s) { s.TransmitMessage(12, "?", reply, 5); });
    const std::vector<std::string> lines = SplitReplyLines(reply);
    for (int i = 0; i < 4; ++i) info.HwValues[i] = Value(lines, i);
    info.MacAddress = LineAt(lines, 4);
    for (int r = 0; r < 5; ++r) {
        info.Memory[r].Base = Value(lines, 5 + 4 * r);
        info.Memory[r].Size = Value(lines, 6 + 4 * r);
        info.Memory[r].Third = Value(lines, 7 + 4 * r);
        info.Memory[r].Fourth = Value(lines, 8 + 4 * r);
    }
    info.IOBits = LineAt(lines, 25);
    info.SystemId = Value(lines, 26);
}

void TIaControlChannelCommands::SetCtrlSWDownloadFlag(const std::string& address) {
    std::string reply;
    Exchange(address, [&](TIaSocket& s) { s.TransmitMessage(103, "?", reply, 5); });
}

void TIaControlChannelCommands::AllowNewerCtrlSW(const std::string& address, bool allow) {
    std::string reply;
    Exchange(address, [&](TIaSocket& s) {
        s.TransmitMessage(104, allow ? "0" : "1", reply, 5);
        s.SendMessage(102, "?");
    });
}

int TIaControlChannelCommands::SetRTWorkIP(const std::string& address, const std::string& newAddress) {
    int n = 0;
    Exchange(address, [&](TIaSocket& s) {
        std::string reply;
        s.TransmitMessage(19, newAddress, reply, 5);
        const std::vector<std::string> lines = SplitReplyLines(reply);
        n = lines.empty() ? 0 : Rtl::StrToIntDef(Rtl::Trim(lines[0]), 0);
        s.SendMessage(102, "?");
    });
    if (n > 990)
        throw Rtl::Exception("Reprogram boot software ! (" + std::to_string(1000 - n) + " IP address positions left)");
    return n;
}

void TIaControlChannelCommands::Reboot(const std::string& address) {
    Exchange(address, [&](TIaSocket& s) { s.SendMessage(102, "?"); });
}

void TIaControlChannelCommands::DeleteApp(const std::string& address) {
    Exchange(address, [&](TIaSocket& s) {
        s.SendMessage(101, "?");
        CloseWait();
    });
}

void TIaControlChannelCommands::DeleteAppAndReboot(const std::string& address) {
    Exchange(address, [&](TIaSocket& s) {
        s.SendMessage(101, "?");
        s.SendMessage(102, "?");
        CloseWait();
    });
}

void TIaControlChannelCommands::ForceMasterInit(const std::string& address) {
    Exchange(address, [&](TIaSocket& s) {
        s.SendMessage(100, "?");
        CloseWait();
    });
}

std::string TIaControlChannelCommands::TransmitControlMessage(const std::string& address, std::uint16_t msgType,
                                                              const std::string& body, std::string& reply,
                                                              int timeoutSeconds) {
    Exchange(address, [&](TIaSocket& s) { s.TransmitMessage(msgType, body, reply, timeoutSeconds); });
    return reply;
}

} // namespace TN_IA_NAMESPACE
