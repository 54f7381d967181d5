#pragma once
// TBasicIA: the one access object of a service process over the instrument's controller connection. It owns the
// connection handler, follows the instrument's general state (the state request at connect and every event 11),
// switches the R&D and service modes, passes exe-run orders through, and runs the event buffer and event thread
// while the connection is online.
//
// The seven state flags are written by the control thread (state request) and the event thread (event 11) and
// read from any thread: they are atomics.

#include "service/access/basic/AggObjOrNot.h"
#include "service/access/basic/BasicIAIntf.h"
#include "service/access/basic/BasicIAObserver.h"
#include "service/access/basic/EventThread.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace BasicDeviceAccess {

// The instrument's general states that have a flag of their own; any other number clears all seven.
enum class TGeneralState : std::int32_t {
    gsUnknown = 0, gsRnD = 1, gsSystemHalted = 2, gsInitialize = 3, gsWaitForMaintenance = 4, gsStandby = 6,
    gsService = 9
};

// Reported through AddErrorMessage when the state request at connect fails.
inline constexpr std::int32_t kGetInstrumentStateFailed = 611000001;
// The event number of the instrument's state messages.
inline constexpr std::int32_t kEventInstrumentState = 11;

class TBasicIA : public TAggObjOrNot, public IBasicIA {
public:
    explicit TBasicIA(Rtl::IInterface* controller);
    ~TBasicIA() override;
    TN_AGGOBJ_IINTERFACE

    // ---- IBasicIA
    void SetInstrRQCPUType(ControllerAccess::TIaRQCPUType value) override;
    void SetExpectedInstrSWId(std::int32_t value) override;
    void SetAllowNewerCtrlSW(bool value) override;
    void SetInstrIPAddress(const std::string& value) override;
    std::string GetInstrIPAddress() override;
    void SetInstrSWRequiredVersion(const std::string& value) override;
    void SetInstrSWVersionCheckMode(ControllerAccess::TIaCHSWVersionCheck value) override;
    void SetExeRunChannelWithSequenceId(bool value) override;
    void SetActive(bool value) override;
    void SetOnlineCheckTimeout(std::int32_t value) override;
    void SetExeRunOrderBufferSize(std::int32_t value) override;
    std::string GetInstrApplicationVersion() override;
    std::string GetInstrControllerVersion() override;
    void EnterRnDMode() override;
    void ExitRnDMode() override;
    void EnterServiceMode() override;
    void ExitServiceMode() override;
    void ForceEnterRnDMode() override;
    bool IsUnknown() override { return FUnknown.load(); }
    bool IsOnline() override;
    bool IsInitialize() override { return IsOnline() && FInitialize.load(); }
    bool IsStandby() override { return IsOnline() && FStandby.load(); }
    bool InRndMode() override { return IsOnline() && FRnD.load(); }
    bool InServiceMode() override { return IsOnline() && FService.load(); }
    bool IsInSystemHaltedMode() override { return IsOnline() && FSystemHalted.load(); }
    bool IsInWaitForMaintenanceMode() override { return IsOnline() && FWaitForMaintenance.load(); }
    std::int32_t SendExeRunMessage(std::uint32_t msgNr, const std::string& text) override;
    void RecvExeRunMessage(std::uint32_t msgNr, std::int32_t sequenceId, std::string& reply,
                           std::int32_t timeout) override;
    void SetOnExeRunChannelData(ControllerAccess::TIaCHChannelDataEvent handler) override;
    void AddTraceEntry(Rtl::TDateTime timeStamp, const std::string& traceText, const std::string& traceId,
                       std::int32_t traceLevel) override;
    void AddErrorMessage(void* sender, std::int32_t errorId, const std::string& errorMsg,
                         const std::string& debugText) override;

    // Set by the plate-instrument access; called on whatever thread traces or reports.
    TAddTraceEntry OnAddTraceEntry;
    ControllerAccess::TIaCHErrorEvent OnErrorMessage;
    // The control channel's port for SetAllowNewerCtrlSW (the instrument's 5100; tests give their simulator's).
    int ControlPort = 5100;

    ControllerAccess::TIaConnectionHandler& Handler() { return *FHandler; }
    TCXEventBuffer& EventBuffer() { return *FBuffer; }
    TBasicIASubject& Subject() { return *FSubject; }

protected:
    bool GetOwnInterface(const Rtl::TGUID& iid, void** obj) override;
    // The class of what reported an error: this object, its connection handler or its event thread; empty for
    // anything else.
    std::string SenderClassName(void* sender);
    virtual const char* AccessClassName() const { return "TBasicIA"; }
    void DoOnConnectionStatusChanged(ControllerAccess::TIaCHThread* thread,
                                     ControllerAccess::TIaCHConnectionStatus previous,
                                     ControllerAccess::TIaCHConnectionStatus status);
    void DoOnMessageChannelData(ControllerAccess::TIaCHThread* thread, std::uint32_t msgType, const std::string& msg,
                                int& sequenceNr);
    void DoOnInstrumentStateChanged(const Rtl::Intf<Rtl::IInterface>& senderIntf, std::int32_t eventNr,
                                    const std::string& senderData);

private:
    void SetState(std::int32_t state);
    void QueryGeneralState();
    void ModeCommand(const char* trace, std::uint32_t msgNr, const std::string& text);
    void StopEventMachinery();
    void FreeEventThread();

    std::atomic<bool> FUnknown{true}, FStandby{false}, FInitialize{false}, FRnD{false}, FService{false},
        FSystemHalted{false}, FWaitForMaintenance{false};
    TBasicIASubject* FSubject;
    Rtl::Intf<IBasicIAObserver> FStateObserver;
    TCXEventBuffer* FBuffer;
    TCXEventThread* FEventThread = nullptr;
    ControllerAccess::TIaConnectionHandler* FHandler;
};

} // namespace BasicDeviceAccess
