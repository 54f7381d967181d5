#pragma once
// The instrument programmer: loads the boot system, the application and the slave controllers' software into
// the plate instrument from a programming description file, through the boot and support libraries and
// one-shot control-channel commands, reporting every step as a text and a progress value (per mille).

#include "instrument/controller/IaBuildPolicy.h"
#include "instrument/controller/IaBasicRQCPUAccess.h"
#include "instrument/controller/IaProgrammingDatFile.h"
#include "platform/rtl/Exceptions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TN_IA_NAMESPACE {

TN_DECLARE_EXCEPTION(EProgramInstrumentError, Rtl::Exception);

class TRTControllerInfoList;

using TIaPIMessageEvent = std::function<void(void* sender, const std::string& message)>;
using TIaPIProgressEvent = std::function<void(void* sender, int progressPos)>;

class TIaProgramCtrlSettings {
public:
    virtual ~TIaProgramCtrlSettings() = default;
    void AssignDatFileCtrlInfo(const TDatFileCtrlInfo& info);
    int SlaveAddress = 0, SubSlaveAddress = 0, ProtocolType = 0, SlotTime = 4;
    std::string ProgramFile;
};

class TIaProgramCtrlSettingsList {
public:
    int Add(std::unique_ptr<TIaProgramCtrlSettings> item);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    int GetCount() const { return static_cast<int>(FItems.size()); }
    TIaProgramCtrlSettings& GetItem(int index) const;
    int Find(int slaveAddress, int subSlaveAddress) const;

private:
    std::vector<std::unique_ptr<TIaProgramCtrlSettings>> FItems;
};

class TIaProgramInstrument {
public:
    explicit TIaProgramInstrument(TSupportedRQCPUType type);
    virtual ~TIaProgramInstrument();

    void ProgramBootSystem();
    void ProgramApplication();
    void ProgramAppAndCtrls();
    void ProgramControllers();
    void ProgramAllControllers();
    void ProgramSpecifiedControllers(const TIaProgramCtrlSettingsList* list);

    static void LockProgramming();
    static void UnlockProgramming();
    static std::unique_ptr<TDatFileRQCPUInfo> CreateDatFileRQCPUInfo(TSupportedRQCPUType type);

    TSupportedRQCPUType CPUType;
    std::unique_ptr<TIaBootSystem> BootSystem;
    std::unique_ptr<TIaSupportChannel> SupportChannel;
    std::unique_ptr<TIaControlChannelCommands> ControlCommands;
    std::string IPAddress;
    std::string DatFileName;
    TIaPIMessageEvent OnProgrammingMessage;
    TIaPIProgressEvent OnProgrammingProgress;
    int LastProgress = -1;
    std::shared_ptr<TIaProgramClock> Clock = std::make_shared<TIaProgramClock>();

    // Library callbacks: they reach the programmer that holds the programming lock.
    static int ProgressCallback(int progress);
    static void MessageCallback(const char* text);

protected:
    void ConnectRTApplication(int timeoutSeconds);
    void ConnectBootSystem(int timeoutSeconds);
    void FillInListWithCtrlsToProgram(const std::string& datFile, bool force, TIaProgramCtrlSettingsList& list,
                                      const TRTControllerInfoList& infos);
    void ForceCtrlSWProgramming();
    void InternalProgramApplication();
    void InternalProgramBootsystem();
    void InternalProgramCtrls(bool force);
    void InternalProgramSpecifiedRTCtrls(const TIaProgramCtrlSettingsList& list);
    void InternalProgramAppAndCtrls();
    void ProgrammingMessage(const std::string& text);
    void ProgrammingProgress(int value);

private:
    void LeaveApplication(bool deleteThroughBootSystem);
    void Wait(int ms) { Clock->Sleep(ms); }
    template <class F>
    void Run(F&& steps);
};

namespace IaProgramInstrument {
// Checks a program image whole for the board kind (S-records, a.out or ELF); raises EProgramInstrumentError
// "File '%s' doesn't exist" or naming the damaged file and its bad record.
void CheckBoardImage(const std::string& file, TSupportedRQCPUType type);
// The same for a slave controller's file (S-records and Intel HEX records).
void CheckControllerImage(const std::string& file);
// The two EPLD fuse files of the CPU51 board.
void CheckFuseFiles(const std::string& fileA, const std::string& fileB);
} // namespace IaProgramInstrument

} // namespace TN_IA_NAMESPACE
