#pragma once
// The interface of the basic instrument access, through which every package of the service software reaches
// the one shared access object, and the types it shares with them. The slot order is part of the contract.

#include "instrument/controller/IaConnectionHandler.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/RtlTypes.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <functional>
#include <string>

namespace BasicDeviceAccess {

TN_DECLARE_EXCEPTION(EBasicIAError, Rtl::Exception);
TN_DECLARE_EXCEPTION(EInstrBusy, EBasicIAError);

// The result code on the first line of an exe-run reply.
enum class TCommonExeRunResp {
    cerDone, cerNotExist, cerHardwareFailure, cerParamNotInRange, cerNotInDiagnostic, cerFunctionTestStopped,
    cerInstrumentBusy, cerReceivedMessageTooLong, cerReceivedParamListTooLong
};
TN_ENUM_TYPEINFO(TCommonExeRunResp, "TCommonExeRunResp",
                 {"cerDone", "cerNotExist", "cerHardwareFailure", "cerParamNotInRange", "cerNotInDiagnostic",
                  "cerFunctionTestStopped", "cerInstrumentBusy", "cerReceivedMessageTooLong",
                  "cerReceivedParamListTooLong"})

using TAddTraceEntry = std::function<void(Rtl::TDateTime timeStamp, const std::string& traceText,
                                          const std::string& traceId, std::int32_t traceLevel)>;

struct IBasicIA : Rtl::IInterface {
    TN_INTERFACE(IBasicIA, "{A45EECBD-D0CE-4D3C-87AB-3EDDB2438168}");
    virtual void SetInstrRQCPUType(ControllerAccess::TIaRQCPUType value) = 0;
    virtual void SetExpectedInstrSWId(std::int32_t value) = 0;
    virtual void SetAllowNewerCtrlSW(bool value) = 0;
    virtual void SetInstrIPAddress(const std::string& value) = 0;
    virtual std::string GetInstrIPAddress() = 0;
    virtual void SetInstrSWRequiredVersion(const std::string& value) = 0;
    virtual void SetInstrSWVersionCheckMode(ControllerAccess::TIaCHSWVersionCheck value) = 0;
    virtual void SetExeRunChannelWithSequenceId(bool value) = 0;
    virtual void SetActive(bool value) = 0;
    virtual void SetOnlineCheckTimeout(std::int32_t value) = 0;
    virtual void SetExeRunOrderBufferSize(std::int32_t value) = 0;
    virtual std::string GetInstrApplicationVersion() = 0;
    virtual std::string GetInstrControllerVersion() = 0;
    virtual void EnterRnDMode() = 0;
    virtual void ExitRnDMode() = 0;
    virtual void EnterServiceMode() = 0;
    virtual void ExitServiceMode() = 0;
    virtual void ForceEnterRnDMode() = 0;
    virtual bool IsUnknown() = 0;
    virtual bool IsOnline() = 0;
    virtual bool IsInitialize() = 0;
    virtual bool IsStandby() = 0;
    virtual bool InRndMode() = 0;
    virtual bool InServiceMode() = 0;
    virtual bool IsInSystemHaltedMode() = 0;
    virtual bool IsInWaitForMaintenanceMode() = 0;
    virtual std::int32_t SendExeRunMessage(std::uint32_t msgNr, const std::string& text) = 0;
    virtual void RecvExeRunMessage(std::uint32_t msgNr, std::int32_t sequenceId, std::string& reply,
                                   std::int32_t timeout) = 0;
    virtual void SetOnExeRunChannelData(ControllerAccess::TIaCHChannelDataEvent handler) = 0;
    virtual void AddTraceEntry(Rtl::TDateTime timeStamp, const std::string& traceText, const std::string& traceId,
                               std::int32_t traceLevel) = 0;
    virtual void AddErrorMessage(void* sender, std::int32_t errorId, const std::string& errorMsg,
                                 const std::string& debugText) = 0;

protected:
    ~IBasicIA() = default;
};

} // namespace BasicDeviceAccess
