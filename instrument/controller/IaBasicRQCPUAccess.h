#pragma once
// Three ways into the main controller board: its boot system (through the board's boot library; it answers
// also when no application runs), the support channel to the slave controllers, and the commands the running
// application answers on the control channel, each on a connection of its own.

#include "instrument/controller/IaBuildPolicy.h"
#include "instrument/controller/IaRTDLLs.h"
#include "instrument/controller/IaSocket.h"

#include <cstdint>
#include <memory>
#include <string>

namespace TN_IA_NAMESPACE {

enum class TSupportedRQCPUType { sctCPU51, sctCPU38 };

// The programmer's clock: its fixed waits and the seconds its connection attempts count. Tests run it faster.
class TIaProgramClock {
public:
    virtual ~TIaProgramClock() = default;
    virtual void Sleep(int ms);
    // Milliseconds on this clock since an earlier Now().
    virtual long long Now();
    // 100 runs in real time; 1 runs a hundred times faster.
    int Percent = 100;
};

struct TRTBootsystemInfo {
    std::string Name, Version, AddressText1, AddressText2;
    std::uint32_t InfoValues[7] = {};
    std::uint32_t NetValue = 0;
};

struct TRTTargetAppInfo {
    std::uint32_t InfoValues[8] = {};
    std::string Name, Version, Text;
};
using TRTTargetAppInfoList = TRTTargetAppInfo[5];

struct TRQCPUHardwareInfo {
    std::uint32_t HwValues[4] = {};
    std::string MacAddress;
    Target_Memory_InfoT Memory[5] = {};
    std::string IOBits;
    std::uint32_t SystemId = 0;
};

class TIaBootSystem {
public:
    explicit TIaBootSystem(TSupportedRQCPUType type);
    virtual ~TIaBootSystem() = default;
    // The board's boot wrapper: in the service build the shared instance fetched afresh at every call (so a
    // released wrapper is never used again), in the operation build the one fetched at construction.
    TRqCPUBootLib* GetBootLib() const;
#if defined(TN_IA_SERVICE_BUILD)
    int Connect(const std::string& address);
    int Disconnect();
    bool IsConnected();
#endif
    // True when the boot system answers at the address, false on a boot-library error; other failures pass.
    bool CheckConnection(const std::string& address);
    void GetRTBootsystemInfo(const std::string& address, TRTBootsystemInfo& info);
    void GetRTHardwareInfo(const std::string& address, TRQCPUHardwareInfo& info);
    void Reboot(const std::string& address);
    void DeleteApp(const std::string& address, const std::string& name);
    int FindRTAppInfos(const std::string& address, const std::string& name, TRTTargetAppInfoList* list);
    void GetRTAppInfo(const std::string& address, std::uint32_t number, TRTTargetAppInfo& info, std::string& extra);

    const TSupportedRQCPUType CPUType;
#if !defined(TN_IA_SERVICE_BUILD)
    TRqCPUBootLib* BootLib;
#endif
};

class TIaSupportChannel {
public:
    explicit TIaSupportChannel(TSupportedRQCPUType type);
    virtual ~TIaSupportChannel() = default;
    // As GetBootLib, for the board's support wrapper.
    TRqCPUSuppLib* GetSuppLib() const;
    const TSupportedRQCPUType CPUType;
#if !defined(TN_IA_SERVICE_BUILD)
    TRqCPUSuppLib* SuppLib;
#endif
};

class TIaControlChannelCommands {
public:
    TIaControlChannelCommands() = default;
    virtual ~TIaControlChannelCommands() = default;

    void GetControllerInfo(const std::string& address, std::string& info);
    int GetProjectPhaseID(const std::string& address);
    void GetRTAppInfo(const std::string& address, TRTTargetAppInfo& info);
    void GetRTBootsystemInfo(const std::string& address, TRTBootsystemInfo& info);
    void GetRTHardwareInfo(const std::string& address, TRQCPUHardwareInfo& info);
    void SetCtrlSWDownloadFlag(const std::string& address);
    void AllowNewerCtrlSW(const std::string& address, bool allow);
    int SetRTWorkIP(const std::string& address, const std::string& newAddress);
    void Reboot(const std::string& address);
    void DeleteApp(const std::string& address);
    void DeleteAppAndReboot(const std::string& address);
    void ForceMasterInit(const std::string& address);
    std::string TransmitControlMessage(const std::string& address, std::uint16_t msgType, const std::string& body,
                                       std::string& reply, int timeoutSeconds);

    // The control channel's port (the instrument's is 5100; tests give their simulator's).
    int Port = 5100;
#if defined(TN_IA_SERVICE_BUILD)
    // The clock of the 2 s waits after the commands that are not answered (the programmer's, while it programs).
    std::shared_ptr<TIaProgramClock> Clock = std::make_shared<TIaProgramClock>();
#else
    // Milliseconds a command that is not answered waits before closing (2000); tests shorten it.
    int CloseWaitMs = 2000;
#endif

private:
    template <class F>
    void Exchange(const std::string& address, F&& body);
    void CloseWait();
    TIaSocket FSocket;
};

} // namespace TN_IA_NAMESPACE
