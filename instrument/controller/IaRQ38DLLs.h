#pragma once
// Bindings of the CPU38 board's libraries: the boot library itself (production data, network settings), the
// boot-system API over it, and the support library.

#include "instrument/controller/IaBuildPolicy.h"
#include "instrument/controller/IaRQ51DLLs.h"

namespace TN_IA_NAMESPACE {

class EBoot38Error : public EBootLibError {
public:
    using EBootLibError::EBootLibError;
    explicit EBoot38Error(int errorCode);
    const char* ClassName() const override { return "EBoot38Error"; }
};

class ESupp38Error : public ESuppLibError {
public:
    ESupp38Error(int errorCode, const std::string& text);
    const char* ClassName() const override { return "ESupp38Error"; }
};

struct TEpProductionData {
    std::uint32_t EepromSize = 0, Word2 = 0, Word3 = 0; // 16-bit values
    std::string ArticleNr;                                // at most 11 characters
    std::string SerialNr;                                 // at most 9 characters
    std::uint8_t Area[42] = {};
};

class TRqCPU38BootLibLL : public TRqLibraryBinding {
public:
    static TRqCPU38BootLibLL& GetInstance();
#if defined(TN_IA_SERVICE_BUILD)
    static void ReleaseInstance() { TRqSharedInstance<TRqCPU38BootLibLL>::Release(); }
    // Opens the target unless exactly that one is open already (another open target is closed first).
    void Target_Connect(const std::string& target);
    int Target_Start(std::uint32_t address);
    // The caller keeps the length within the data.
    int Target_WriteBlock(std::uint32_t address, std::uint32_t length, const std::uint8_t* data);
#endif
    int Target_Get(std::string& text);
    void Target_Open(const std::string& address);
    int Target_Close();
    void Target_GetNetworkInfo(TTargetNetworkInfo& info);
    void Target_SetNetworkInfo(const TTargetNetworkInfo& info);
    void Target_ReadProduction(std::uint16_t& v1, std::uint16_t& v2, std::uint16_t& v3, std::uint8_t f11[11],
                               std::uint8_t f9[9], std::uint8_t f42[42]);
    void Target_FormatProduction(std::uint16_t v1, std::uint16_t v2, std::uint16_t v3, const std::uint8_t f11[11],
                                 const std::uint8_t f9[9], const std::uint8_t f42[42]);
    void Target_ReadPrdEprom(std::uint16_t address, std::uint16_t length, std::uint8_t* buffer);
    void Target_WritePrdEprom(std::uint16_t address, std::uint16_t length, const std::uint8_t* data);
    void Target_WriteProtectPrdEprom(std::uint8_t flag);

protected:
    TRqCPU38BootLibLL() : TRqLibraryBinding("libRQCPU38BOOTLIB.so") {}
    void ForgetEntries() override;

private:
    int Checked(int result);
    void* Entry(int slot, const char* name) {
        if (!FSlots[slot]) FSlots[slot] = GetDLLEntryPoint(name);
        return FSlots[slot];
    }
    void* FSlots[12] = {};
};

class TRqCPU38BootLib : public TRqBsysLibBinding {
public:
    static TRqCPU38BootLib& GetInstance();
#if defined(TN_IA_SERVICE_BUILD)
    static void ReleaseInstance() { TRqSharedInstance<TRqCPU38BootLib>::Release(); }
#endif
    void BsysReadBootsystemInfo(const std::string& target, std::string& name, std::string& version,
                                std::string& text3, std::string& text4, std::uint32_t values[7],
                                std::uint32_t& netValue);
    // The third text goes to the library's fourth text parameter (the file it programs) and the fourth to its third.
    void BsysProgramApplication(const std::string& target, std::uint32_t v1, std::uint32_t v2, std::uint32_t v3,
                                std::uint32_t v4, std::uint32_t v5, std::uint32_t v6, std::uint32_t v7,
                                std::uint32_t v8, std::uint32_t v9, const std::string& t1, const std::string& t2,
                                const std::string& t3, const std::string& t4, TBsysProgressProc progress,
                                TBsysMessageProc message);
    void BsysReadApplicationInfo(const std::string& target, std::uint32_t number, std::uint32_t values[8],
                                 std::string& name, std::string& version, std::string& text3);
    int BsysFindApplicationInfo(const std::string& target, const std::string& name, int maximum,
                                TCPU38_TargetApplicationInfo* entries);

    void EpReadProductionData(const std::string& target, TEpProductionData& data);
    void EpFormatProductionData(const std::string& target, const TEpProductionData& data);
    void GetNetworkInfo(const std::string& target, std::string& mac, std::string& address1, std::string& address2,
                        std::uint32_t& value1, std::uint32_t& value2);

protected:
    TRqCPU38BootLib() : TRqBsysLibBinding("libRQCPU38BOOTLIBCX.so") {}
    [[noreturn]] void RaiseError(int code) override { throw EBoot38Error(code); }
};

class TRqCPU38SuppLib : public TRqSuppLibBinding {
public:
    static TRqCPU38SuppLib& GetInstance();
#if defined(TN_IA_SERVICE_BUILD)
    static void ReleaseInstance() { TRqSharedInstance<TRqCPU38SuppLib>::Release(); }
#endif

protected:
    TRqCPU38SuppLib() : TRqSuppLibBinding("libRQCPU38SUPPLIB.so", "SUPP38_") {}
    [[noreturn]] void RaiseError(int code, const std::string& text) override { throw ESupp38Error(code, text); }
};

} // namespace TN_IA_NAMESPACE
