#pragma once
// Bindings of the controller-board libraries: each library is loaded by file name from the program folder at
// the first call of one of its functions, each function is looked up by name on its first call and kept, and a
// negative result becomes an exception carrying the number.

#include "instrument/controller/IaBuildPolicy.h"
#include "platform/rtl/Exceptions.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace TN_IA_NAMESPACE {

TN_DECLARE_EXCEPTION(ERQCPULibError, Rtl::Exception);

class EBootLibError : public ERQCPULibError {
public:
    EBootLibError(int errorCode, std::string message) : ERQCPULibError(std::move(message)), ErrorCode(errorCode) {}
    const char* ClassName() const override { return "EBootLibError"; }
    int ErrorCode;
};

class ESuppLibError : public ERQCPULibError {
public:
    ESuppLibError(int errorCode, std::string message) : ERQCPULibError(std::move(message)), ErrorCode(errorCode) {}
    const char* ClassName() const override { return "ESuppLibError"; }
    int ErrorCode;
};

// Records handed through to the libraries, laid out as their exports take them.
struct Target_Memory_InfoT {
    std::uint32_t Base = 0, Size = 0, Third = 0, Fourth = 0;
};
static_assert(sizeof(Target_Memory_InfoT) == 16);
struct TCPU51_TargetApplicationInfo {
    std::uint32_t Words[5];
    char Name[21];
    char Version[17];
    std::uint8_t Filler[2];
};
static_assert(sizeof(TCPU51_TargetApplicationInfo) == 60);
struct TCPU38_TargetApplicationInfo {
    std::uint32_t Words[8];
    char Name[21];
    char Version[17];
    char Text[257];
};
static_assert(sizeof(TCPU38_TargetApplicationInfo) == 328);
struct TTargetNetworkInfo {
    std::uint8_t Mac[6];
    std::uint8_t Filler[2];
    std::uint32_t Words[5]; // at offsets 8, 12, 16, 20, 24
};
static_assert(sizeof(TTargetNetworkInfo) == 28);

// The procedures the programmer hands to the libraries.
using TBsysProgressProc = int (*)(int progress);
using TBsysMessageProc = void (*)(const char* text);
using TCntrlProgressProc = int (*)(int progress);

// One library loaded by file name from the folder that holds this package.
class TRqLibraryBinding {
public:
    explicit TRqLibraryBinding(std::string fileName) : FFileName(std::move(fileName)) {}
    virtual ~TRqLibraryBinding();
    TRqLibraryBinding(const TRqLibraryBinding&) = delete;
    TRqLibraryBinding& operator=(const TRqLibraryBinding&) = delete;

    // Loads the library when needed and looks the function up; raises ERQCPULibError.
    void* GetDLLEntryPoint(const char* functionName);
    const std::string& FileName() const { return FFileName; }
    // How many look-ups have been made (each bound function is looked up once).
    int LookupCount() const { return FLookups; }
    // Whether this binding holds its library loaded.
    bool Loaded() const { return FHandle != nullptr; }
    // Unloads the library and forgets every kept address; a new file name takes effect (tests).
    void Rebind(const std::string& fileName);

protected:
    virtual void ForgetEntries() = 0;

private:
    std::string FFileName;
    void* FHandle = nullptr;
    int FLookups = 0;
};

// The one shared instance of a wrapper class, created on the first request (without loading the library).
// The service build can give it up again (ReleaseInstance): the instance is freed, which unloads its library.
template <class T>
class TRqSharedInstance {
public:
    template <class Create>
    static T& Get(Create create) {
        T* p = FInstance.load();
        if (p) return *p;
        T* made = create();
        if (FInstance.compare_exchange_strong(p, made)) return *made;
        delete made;
        return *p;
    }
    static void Release() { delete FInstance.exchange(nullptr); }
    static bool Exists() { return FInstance.load() != nullptr; }

private:
    static inline std::atomic<T*> FInstance{nullptr};
};

class TRqCPUBootLib : public TRqLibraryBinding {
public:
    using TRqLibraryBinding::TRqLibraryBinding;
#if defined(TN_IA_SERVICE_BUILD)
    // The library's own connection to a board's boot system, kept between calls.
    virtual int BsysConnect(const std::string& address) = 0;
    virtual int BsysDisconnect() = 0;
    virtual bool BsysIsConnected() = 0;
#endif
    virtual int BsysSetWorkIP(const std::string& target, const std::string& newAddress) = 0;
    virtual int BsysSetWorkIPbyComPort(int port, int baud, const std::string& newAddress) = 0;
    virtual void BsysStartApplication(const std::string& target, std::uint32_t startAddress) = 0;
    virtual void BsysReboot(const std::string& target, int mode) = 0;
    virtual void BsysProgramBootsystem(const std::string& target, const std::string& file1, const std::string& file2,
                                       TBsysProgressProc progress, TBsysMessageProc message) = 0;
    virtual int BsysDeleteApplication(const std::string& target, const std::string& name) = 0;
    virtual void BsysReadHardwareInfo(const std::string& target, std::uint32_t values[4], std::string& text1,
                                      Target_Memory_InfoT memory[5], std::string& text2, std::uint32_t& last) = 0;
};

class TRqCPUSuppLib : public TRqLibraryBinding {
public:
    using TRqLibraryBinding::TRqLibraryBinding;
    virtual void SUPP_Open(const std::string& address, int udpPort) = 0;
    virtual int SUPP_Close() = 0;
    virtual std::string SUPP_ErrorTextGet(int error) = 0;
    virtual void SUPP_RemoteReset() = 0;
    virtual void PERCOM_Init() = 0;
    virtual void PERCOM_Reset(int value) = 0;
    virtual int PERCOM_Open(int slave, int p1, int p2) = 0;
    virtual void PERCOM_Send(int channel, int length, const std::uint8_t* data) = 0;
    virtual int PERCOM_Receive(int count, const std::int32_t* channels, std::uint8_t* buffer, std::int32_t* channelOut,
                               int timeoutMs) = 0;
    virtual void PERCOM_Broadcast(int value) = 0;
    virtual void PERCOM_Close(int channel) = 0;
    virtual int PERCOM_Debug(int slave, int length, const std::uint8_t* data, std::uint8_t* reply) = 0;
    virtual int PERCOM_TraceStart(int mode) = 0;
    virtual int PERCOM_TraceStop() = 0;
    virtual int PERCOM_TraceRead(std::uint8_t* buffer) = 0;
    virtual void CNTRL_Attach(std::int32_t slave, int subSlave, int protocol) = 0;
    virtual void CNTRL_Detach() = 0;
    virtual void CNTRL_ReadMemory(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) = 0;
    virtual void CNTRL_WriteMemory(std::uint32_t address, std::uint32_t length, const std::uint8_t* data) = 0;
    virtual void CNTRL_FillMemory(std::uint32_t address, std::uint32_t count, std::uint8_t value) = 0;
    virtual void CNTRL_EraseFlash(std::int32_t value) = 0;
    virtual void CNTRL_GetApplicationInfo(std::uint8_t* info) = 0;
    virtual void CNTRL_GetPrintInfo(std::uint8_t* info) = 0;
    virtual void CNTRL_StartApplication() = 0;
    virtual void CNTRL_WriteFile(const std::string& file) = 0;
    virtual void CNTRL_Abort() = 0;
    virtual int CNTRL_GetProgress() = 0;
    virtual void CNTRL_SetProgressProc(TCntrlProgressProc proc) = 0;
};

// A support library whose functions carry the given prefix in place of SUPP_; negative results raise through
// RaiseError with the library's text for the number.
class TRqSuppLibBinding : public TRqCPUSuppLib {
public:
    TRqSuppLibBinding(std::string fileName, std::string prefix)
        : TRqCPUSuppLib(std::move(fileName)), FPrefix(std::move(prefix)) {}
    void SUPP_Open(const std::string& address, int udpPort) override;
    int SUPP_Close() override;
    std::string SUPP_ErrorTextGet(int error) override;
    void SUPP_RemoteReset() override;
    void PERCOM_Init() override;
    void PERCOM_Reset(int value) override;
    int PERCOM_Open(int slave, int p1, int p2) override;
    void PERCOM_Send(int channel, int length, const std::uint8_t* data) override;
    int PERCOM_Receive(int count, const std::int32_t* channels, std::uint8_t* buffer, std::int32_t* channelOut,
                       int timeoutMs) override;
    void PERCOM_Broadcast(int value) override;
    void PERCOM_Close(int channel) override;
    int PERCOM_Debug(int slave, int length, const std::uint8_t* data, std::uint8_t* reply) override;
    int PERCOM_TraceStart(int mode) override;
    int PERCOM_TraceStop() override;
    int PERCOM_TraceRead(std::uint8_t* buffer) override;
    void CNTRL_Attach(std::int32_t slave, int subSlave, int protocol) override;
    void CNTRL_Detach() override;
    void CNTRL_ReadMemory(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) override;
    void CNTRL_WriteMemory(std::uint32_t address, std::uint32_t length, const std::uint8_t* data) override;
    void CNTRL_FillMemory(std::uint32_t address, std::uint32_t count, std::uint8_t value) override;
    void CNTRL_EraseFlash(std::int32_t value) override;
    void CNTRL_GetApplicationInfo(std::uint8_t* info) override;
    void CNTRL_GetPrintInfo(std::uint8_t* info) override;
    void CNTRL_StartApplication() override;
    void CNTRL_WriteFile(const std::string& file) override;
    void CNTRL_Abort() override;
    int CNTRL_GetProgress() override;
    void CNTRL_SetProgressProc(TCntrlProgressProc proc) override;

protected:
    [[noreturn]] virtual void RaiseError(int code, const std::string& text) = 0;
    void ForgetEntries() override;

private:
    int Checked(int result);
    void* Entry(int slot, const char* name, bool prefixed);
    std::string FPrefix;
    void* FSlots[28] = {};
};

// Copies a library's text out of a fixed buffer: up to the first zero byte or the end of the buffer.
std::string BufferText(const char* buffer, std::size_t size);

} // namespace TN_IA_NAMESPACE
