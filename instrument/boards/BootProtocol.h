#pragma once
// The boot protocol of the controller boards' boot systems: one request per link transaction, a command byte
// followed by big-endian fields, answered by the same command byte and mostly a status byte. The CPU38 board and
// the older CPU51 board share it; the CPU51 board differs in its records and in how it takes S-record files.

#include "instrument/boards/BoardCommon.h"
#include "instrument/boards/BoardTypes.h"

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Nothing of the shared core is visible outside the library that holds it.
#pragma GCC visibility push(hidden)

namespace Boards {

enum BootCode : int {
    bcSize = -4000, bcParam = -4001, bcReply = -4002, bcFailed = -4003, bcFlashWrite = -4004, bcSector = -4005,
    bcRamTest = -4006, bcFile = -4007, bcEpldId = -4008, bcEpldVerify = -4009, bcErased = -4010,
    bcNoBootInfo = -4011, bcUnknownInfo = -4012, bcAborted = -4013, bcNotFound = -4014,
};

class BootSession {
public:
    explicit BootSession(bool cpu51) : Cpu51(cpu51) {}
    virtual ~BootSession() = default;

    // One link transaction: the reply payload's length or a negative link code.
    virtual int Transact(const Bytes& request, std::uint8_t* reply, int capacity, int extraMs) = 0;

    int ReadBlock(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer);
    int ReadFile(std::uint32_t address, std::uint32_t length, const std::string& file);
    int WriteBlock(std::uint32_t address, std::uint32_t length, const std::uint8_t* data);
    int WriteFile(const std::string& file);
    int EraseFlash(std::uint32_t sector);
    int EraseEpld();
    int ProgramEpld(const char* userCode, const std::string& fuse1, const std::string& fuse2);
    int VerifyEpld(const char* userCode, const std::string& fuse1, const std::string& fuse2);
    int ReadEpldVersion(char* version21);
    int Reboot(int mode);
    int Start(std::uint32_t address);
    int CalcSum(std::uint32_t address, std::uint32_t length, std::uint32_t* sum);
    int TestRam(std::uint32_t address, std::uint32_t length, std::uint32_t* value);
    int GetHardwareInfo(TargetHardwareInfo* info);
    int GetBootSystemInfo(TargetInfoRecord* info);
    int GetApplicationInfo(std::uint32_t address, TargetInfoRecord* info);
    int FindApplication(std::uint16_t offset, std::uint16_t length, const std::uint8_t* pattern, std::uint16_t maximum,
                        std::uint32_t* addresses);
    int SetBootSystemInfo(const TargetInfoRecord* info);
    int GetNetworkInfo(TTargetNetworkInfo* info);
    int SetNetworkInfo(const TTargetNetworkInfo* info);
    int ReadWord(std::uint8_t command, std::uint32_t* value);
    int ReadProduction(std::uint16_t* v1, std::uint16_t* v2, std::uint16_t* v3, std::uint8_t* f11, std::uint8_t* f9,
                       std::uint8_t* f42);
    int FormatProduction(std::uint16_t v1, std::uint16_t v2, std::uint16_t v3, const std::uint8_t* f11,
                         const std::uint8_t* f9, const std::uint8_t* f42);
    int ReadPrdEprom(std::uint16_t address, std::uint16_t length, std::uint8_t* buffer);
    int WritePrdEprom(std::uint16_t address, std::uint16_t length, const std::uint8_t* data);
    int WriteProtectPrdEprom(std::uint8_t flag);
    int StartApplication(std::uint32_t infoAddress);

    // CPU51 board: the boot-information address (command 100), the hardware record with the inputs and its
    // application entries.
    int BootInfoAddress(std::uint32_t& address);
    int GetCpu51HardwareInfo(Cpu51HardwareInfo& info);
    int GetCpu51ApplicationInfo(std::uint32_t address, TCPU51_TargetApplicationInfo* info);

    // Flash ranges [base, base + size) that block writes route to command 104; the hardware's error when they
    // cannot be read (the ranges are then empty).
    int FlashRanges(std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges);

    void SetProgress(int progress);

    const bool Cpu51;
    std::atomic<int> Progress{0};
    std::atomic<bool> Abort{false};
    std::function<int(int)> ProgressProc;

private:
    // Sends the request and checks the reply's first byte: the reply's length or a negative code.
    int Exchange(const Bytes& request, int extraMs);
    int ReadChunk(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer);
    int WriteChunks(std::uint32_t address, std::uint32_t length, const std::uint8_t* data,
                    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& flash);
    int Epld(std::uint8_t command, const Bytes& args, int extraMs, int expected);
    int EnterEpld();
    int VerifyRows(const std::string& userBits, int base, int span);
    int WriteRecordFile(const std::string& file);
    int WriteAout(const std::string& file);

    std::uint8_t FReply[1500] = {};
    std::vector<std::string> FFuse;
};

// The application-information magics and their kinds.
inline constexpr char kBootInfoMagic[] = "BootInfoBootInfo";
inline constexpr char kAppInfoMagic[] = "App-InfoApp-Info";
inline constexpr char kLoadInfoMagic[] = "LoadInfoLoadInfo";
inline constexpr char kExecInfoMagic[] = "ExecInfoExecInfo";

} // namespace Boards

#pragma GCC visibility pop
