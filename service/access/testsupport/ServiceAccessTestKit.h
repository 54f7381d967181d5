#pragma once
// What the service access's tests and benchmark share: an access object over one connection handler that runs
// the event machinery as the basic instrument access does (the buffer started and the online notification
// queued when the connection goes online, the buffer stopped and the offline notification queued when it
// leaves, each message-channel frame queued and waited for until the event thread has handled it), and keeps
// what the event thread reports. The other IBasicIA operations pass to the handler or do nothing.

#include "service/access/basic/AggObjOrNot.h"
#include "service/access/basic/BasicIAIntf.h"
#include "service/access/basic/BasicIAObserver.h"
#include "service/access/basic/EventThread.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ServiceAccessTestKit {

using namespace BasicDeviceAccess;

struct TReport {
    std::int32_t Id;      // error id; the level for a trace
    std::string Text;     // error message; the trace text
    std::string Detail;   // debug text; the trace id
    Rtl::TDateTime When;  // trace time stamp
};

class TEventAccess : public TAggObjOrNot, public IBasicIA {
public:
    explicit TEventAccess(Rtl::IInterface* controller);
    ~TEventAccess() override;
    TN_AGGOBJ_IINTERFACE

    ControllerAccess::TIaConnectionHandler Handler;
    TCXEventBuffer Buffer;
    // Aggregated into this object: queried as IBasicIASubject through it.
    TBasicIASubject* const Subject;
    // The event thread's pause after an unexpected failure.
    std::uint32_t UnexpectedPauseMs = 1000;

    // What the event thread reported, in order.
    std::vector<TReport> Errors();
    std::vector<TReport> Traces();
    bool Traced(const std::string& part);
    int CountTraced(const std::string& part);
    // Waits up to ms until the condition holds.
    static bool WaitUntil(const std::function<bool()>& done, int ms = 10000);

    // ---- IBasicIA
    void SetInstrRQCPUType(ControllerAccess::TIaRQCPUType value) override { Handler.InstrRQCPUType = value; }
    void SetExpectedInstrSWId(std::int32_t value) override { Handler.InstrSWExpectedID = value; }
    void SetAllowNewerCtrlSW(bool) override {}
    void SetInstrIPAddress(const std::string& value) override { Handler.SetInstrIPAddress(value); }
    std::string GetInstrIPAddress() override { return Handler.GetInstrIPAddress(); }
    void SetInstrSWRequiredVersion(const std::string& value) override { Handler.SetInstrSWRequiredVersion(value); }
    void SetInstrSWVersionCheckMode(ControllerAccess::TIaCHSWVersionCheck value) override {
        Handler.InstrSWVersionCheck = value;
    }
    void SetExeRunChannelWithSequenceId(bool value) override { Handler.ExeRunChannelWithSequenceID = value; }
    void SetActive(bool value) override { Handler.SetActive(value); }
    void SetOnlineCheckTimeout(std::int32_t value) override { Handler.OnlineCheckTimeout = value; }
    void SetExeRunOrderBufferSize(std::int32_t value) override { Handler.ExeRunOrderBufferSize = value; }
    std::string GetInstrApplicationVersion() override { return Handler.VersionInfo().ApplicationVersion; }
    std::string GetInstrControllerVersion() override { return {}; }
    void EnterRnDMode() override {}
    void ExitRnDMode() override {}
    void EnterServiceMode() override {}
    void ExitServiceMode() override {}
    void ForceEnterRnDMode() override {}
    bool IsUnknown() override { return true; }
    bool IsOnline() override {
        return Handler.GetConnectionStatus() == ControllerAccess::TIaCHConnectionStatus::icsOnline;
    }
    bool IsInitialize() override { return false; }
    bool IsStandby() override { return false; }
    bool InRndMode() override { return false; }
    bool InServiceMode() override { return false; }
    bool IsInSystemHaltedMode() override { return false; }
    bool IsInWaitForMaintenanceMode() override { return false; }
    std::int32_t SendExeRunMessage(std::uint32_t msgNr, const std::string& text) override {
        return Handler.SendExeRunMessage(msgNr, text);
    }
    void RecvExeRunMessage(std::uint32_t msgNr, std::int32_t sequenceId, std::string& reply,
                           std::int32_t timeout) override {
        Handler.RecvExeRunMessage(msgNr, sequenceId, reply, timeout);
    }
    void SetOnExeRunChannelData(ControllerAccess::TIaCHChannelDataEvent handler) override {
        Handler.OnExeRunChannelData = std::move(handler);
    }
    void AddTraceEntry(Rtl::TDateTime timeStamp, const std::string& traceText, const std::string& traceId,
                       std::int32_t traceLevel) override;
    void AddErrorMessage(void* sender, std::int32_t errorId, const std::string& errorMsg,
                         const std::string& debugText) override;

protected:
    bool GetOwnInterface(const Rtl::TGUID& iid, void** obj) override;

private:
    void StatusChanged(ControllerAccess::TIaCHConnectionStatus previous, ControllerAccess::TIaCHConnectionStatus status);
    void MessageChannelData(ControllerAccess::TIaCHThread* thread, std::uint32_t msgType, const std::string& msg,
                            int& sequenceNr);
    void StopThread();
    std::mutex FLock;
    std::vector<TReport> FErrors, FTraces;
    TCXEventThread* FThread = nullptr;
};

} // namespace ServiceAccessTestKit
