#pragma once
// Bindings of the CPU51 board's libraries: the boot-system API and the support library (not delivered with
// the system: its use ends with the load failure).

#include "instrument/controller/IaBuildPolicy.h"
#include "instrument/controller/IaRTDLLs.h"

namespace TN_IA_NAMESPACE {

class EBoot51Error : public EBootLibError {
public:
    using EBootLibError::EBootLibError;
    explicit EBoot51Error(int errorCode);
    const char* ClassName() const override { return "EBoot51Error"; }
};

class ESupp51Error : public ESuppLibError {
public:
    ESupp51Error(int errorCode, const std::string& text);
    const char* ClassName() const override { return "ESupp51Error"; }
};

// The Bsys functions whose arguments are the same on both boards.
class TRqBsysLibBinding : public TRqCPUBootLib {
public:
    using TRqCPUBootLib::TRqCPUBootLib;
    int BsysSetWorkIP(const std::string& target, const std::string& newAddress) override;
    int BsysSetWorkIPbyComPort(int port, int baud, const std::string& newAddress) override;
    void BsysStartApplication(const std::string& target, std::uint32_t startAddress) override;
    void BsysReboot(const std::string& target, int mode) override;
    void BsysProgramBootsystem(const std::string& target, const std::string& file1, const std::string& file2,
                               TBsysProgressProc progress, TBsysMessageProc message) override;
    int BsysDeleteApplication(const std::string& target, const std::string& name) override;
    void BsysReadHardwareInfo(const std::string& target, std::uint32_t values[4], std::string& text1,
                              Target_Memory_InfoT memory[5], std::string& text2, std::uint32_t& last) override;
#if defined(TN_IA_SERVICE_BUILD)
    int BsysConnect(const std::string& address) override;
    int BsysDisconnect() override;
    bool BsysIsConnected() override;
#endif

protected:
    [[noreturn]] virtual void RaiseError(int code) = 0;
    int Checked(int result) {
        if (result < 0) RaiseError(result);
        return result;
    }
    void ForgetEntries() override;
    // The function's address kept in its slot; looked up only while the slot is empty.
    void* Entry(int slot, const char* name) {
        if (!FSlots[slot]) FSlots[slot] = GetDLLEntryPoint(name);
        return FSlots[slot];
    }
    void* FSlots[16] = {};
};

class TRqCPU51BootLib : public TRqBsysLibBinding {
public:
    static TRqCPU51BootLib& GetInstance();
#if defined(TN_IA_SERVICE_BUILD)
    static void ReleaseInstance() { TRqSharedInstance<TRqCPU51BootLib>::Release(); }
#endif
    void BsysReadBootsystemInfo(const std::string& target, std::string& name, std::string& version,
                                std::string& text3, std::string& text4, std::uint32_t values[4],
                                std::uint32_t& netValue);
    void BsysProgramApplication(const std::string& target, std::uint32_t v1, std::uint32_t v2, std::uint32_t v3,
                                std::uint32_t v4, std::uint32_t v5, std::uint32_t v6, const std::string& t1,
                                const std::string& t2, const std::string& t3, const std::string& t4,
                                const std::string& t5, const std::string& t6, TBsysProgressProc progress,
                                TBsysMessageProc message);
    void BsysReadApplicationInfo(const std::string& target, std::uint32_t number, std::uint32_t values[5],
                                 std::string& name, std::string& version, std::string& text3);
    int BsysFindApplicationInfo(const std::string& target, const std::string& name, int maximum,
                                TCPU51_TargetApplicationInfo* entries);

protected:
    TRqCPU51BootLib() : TRqBsysLibBinding("libRQ51LIBCX.so") {}
    [[noreturn]] void RaiseError(int code) override { throw EBoot51Error(code); }
};

class TRqCPU51SuppLib : public TRqSuppLibBinding {
public:
    static TRqCPU51SuppLib& GetInstance();
#if defined(TN_IA_SERVICE_BUILD)
    static void ReleaseInstance() { TRqSharedInstance<TRqCPU51SuppLib>::Release(); }
#endif

protected:
    TRqCPU51SuppLib() : TRqSuppLibBinding("libSUPP51.so", "SUPP51_") {}
    [[noreturn]] void RaiseError(int code, const std::string& text) override { throw ESupp51Error(code, text); }
};

} // namespace TN_IA_NAMESPACE
