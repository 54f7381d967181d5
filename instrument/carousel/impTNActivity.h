#pragma once
// What every job of the carousel instrument shares: commands sent to a processor, then the return frames it
// sends back awaited on a receiver of the dispatcher, with a time-out per wait, retries, a total limit, error
// transactions over the error log, lid checks and the stop command. An activity whose instrument must confirm
// the end keeps listening after an error or an abort until the end frame arrives, and then raises what it kept.
//
// Also the two self-test stages (the step processor's, then the temperature processor's) and the threads that
// run one activity or the whole self test.

#include "instrument/carousel/intTNExpModel.h"
#include "instrument/impZDInstrumentActivity.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

namespace TNModel {

class TProtocolReceiver;

class TTNActivity : public DeviceModel::impZDInstrumentActivity::TInstrActivity, public virtual ITNActivity {
    TN_CLASS(TTNActivity, DeviceModel::impZDInstrumentActivity::TInstrActivity, ITNActivity)
public:
    using IEMInstrument = DeviceModel::intZDInstrument::IEMInstrument;
    using TInstrActivityMethod = DeviceModel::intZDInstrument::TInstrActivityMethod;

    explicit TTNActivity(IEMInstrument* aInstrument);

    // Clears the kept exception, then the whole life of the activity; raises again what ended it.
    void Execute() override;

    // ITNActivity
    TTNActivityType GetActivityType() override { return FActivityType; }
    bool GetAtEndSendStopCommand() override { return FAtEndSendStopCommand; }
    bool GetAtEndUnlockLid() override { return FAtEndUnlockLid; }
    TInstrActivityMethod GetBeforeEachProtocol() override;
    bool GetReceiveReturnProtocols() override { return FReceiveReturnProtocols; }
    bool GetWaitForEndProtocol() override { return FWaitForEndProtocol; }
    void SetAtEndSendStopCommand(bool aValue) override { FAtEndSendStopCommand = aValue; }
    void SetAtEndUnlockLid(bool aValue) override { FAtEndUnlockLid = aValue; }
    void SetBeforeEachProtocol(TInstrActivityMethod aValue) override;
    void SetReceiveReturnProtocols(bool aValue) override { FReceiveReturnProtocols = aValue; }

    // The activity's instrument as a carousel instrument; the interface-cast error for another family's.
    Rtl::Intf<ITNInstrument> GetTNInstrument();
    // Error log entry 1001 and ELidOpened 9154 when the lid is open.
    void CheckLidClosed();
    // ErrorLidWasUnlocked when the instrument has a lid lock and the lid is not locked.
    void CheckLidLocked();
    // Error log entry 1002 and ELidUnlocked 9212.
    [[noreturn]] void ErrorLidWasUnlocked();

    std::int32_t GetRetries() const { return FRetries; }
    std::int32_t GetReturnTimeout() const { return FReturnTimeout; }
    TByteList GetReturnCommands() const { return FReturnCommands; }
    bool GetHasLastException() const { return FHasLastException; }

protected:
    void DoAfterEnd(std::exception_ptr e) override;
    void DoBeforeStart() override;
    void DoCompleteAbort() override;
    void DoExecute() override;
    // The step processor's stop (control code 3).
    void StopActivity() override;

    virtual void DoBeforeEachProtocol();
    // Called for each return frame; the caller presets Finished False and Handled True. The base knows none.
    virtual void HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled);
    virtual void SendCommands() {}

    void SetLastException(std::exception_ptr e);
    // The time-out of one wait on the family clock.
    std::int32_t ScaledReturnTimeout() const;

    Rtl::Intf<ITNErrorTransaction> FErrorTransaction;
    TTNActivityType FActivityType = tatOther;
    std::atomic<bool> FAtEndSendStopCommand{false};
    std::atomic<bool> FAtEndUnlockLid{false};
    std::atomic<bool> FHasLastException{false};
    std::exception_ptr FLastException;
    std::int32_t FRetries = 3;
    TByteList FReturnCommands;
    std::atomic<bool> FReceiveReturnProtocols{true};
    std::int32_t FReturnTimeout = 3000;
    bool FWaitForEndProtocol = false;
    TErrTransResponse FWarningResponse = etrSilent;
    TErrTransResponse FSeriousResponse = etrRaise;
    TErrTransResponse FFatalResponse = etrRaise;

private:
    void ReceiveLoop(TProtocolReceiver* aReceiver, ITNErrorTransaction* aLoopTransaction);
    void RetrieveOtherProcessorError(TProcType aProcType);
    std::mutex FEventLock;
    TInstrActivityMethod FBeforeEachProtocol;
};

// Runs one activity on a thread of its own.
class TTNSingleActivityThread : public DeviceModel::impZDInstrumentActivity::TSingleActivityThread {
    TN_CLASS(TTNSingleActivityThread, DeviceModel::impZDInstrumentActivity::TSingleActivityThread)
public:
    TTNSingleActivityThread(bool aCreateSuspended, ITNInstrument* aInstrument, ITNActivity* aActivity,
                            const std::string& aName, bool aUnlockLidAtEnd);
    Rtl::Intf<ITNInstrument> GetTNInstrument();
};

// ---- Self tests

class TSelfTestActivity : public TTNActivity, public virtual ISelfTestActivity {
    TN_CLASS(TSelfTestActivity, TTNActivity, ISelfTestActivity)
public:
    explicit TSelfTestActivity(IEMInstrument* aInstrument);

protected:
    // The exception that ended the stage, and one raised while ending, end with "Self test terminated!".
    void DoAfterEnd(std::exception_ptr e) override;
};

class TStepSelfTestActivity : public TSelfTestActivity, public virtual IStepSelfTestActivity {
    TN_CLASS(TStepSelfTestActivity, TSelfTestActivity, IStepSelfTestActivity)
public:
    explicit TStepSelfTestActivity(IEMInstrument* aInstrument);

    TInstrActivityMethod GetOnSeekAborted() override;
    TSampleSearchedMethod GetOnSampleSearched() override;
    TTimeTemperatureMethod GetOnTemperature() override;
    void SetOnSeekAborted(TInstrActivityMethod aValue) override;
    void SetOnSampleSearched(TSampleSearchedMethod aValue) override;
    void SetOnTemperature(TTimeTemperatureMethod aValue) override;
    std::int32_t GetAccumulatedTime() const { return FAccumulatedTime; }

protected:
    void DoInitiateAbort() override;
    void HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) override;
    void SendCommands() override;

private:
    std::atomic<std::int32_t> FAccumulatedTime{0};
    std::mutex FHandlerLock;
    TInstrActivityMethod FOnSeekAborted;
    TSampleSearchedMethod FOnSampleSearched;
    TTimeTemperatureMethod FOnTemperature;
};

class TTempSelfTestActivity : public TSelfTestActivity {
    TN_CLASS(TTempSelfTestActivity, TSelfTestActivity)
public:
    explicit TTempSelfTestActivity(IEMInstrument* aInstrument);

protected:
    void DoInitiateAbort() override;
    void HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) override;
    void SendCommands() override;
};

class TStepSelfTestThread : public TTNSingleActivityThread {
    TN_CLASS(TStepSelfTestThread, TTNSingleActivityThread)
public:
    TStepSelfTestThread(bool aCreateSuspended, ITNInstrument* aInstrument, bool aUnlockLidAtEnd);
    virtual void HandleOnSeekAborted(DeviceModel::intZDInstrument::IInstrActivity*) {}
    virtual void HandleOnSampleSearched(ITNActivity*, std::int32_t, bool) {}
    virtual void HandleOnTemperature(ITNActivity*, std::int32_t, std::int32_t, double) {}

protected:
    void DoExecute() override;
};

class TTempSelfTestThread : public TTNSingleActivityThread {
    TN_CLASS(TTempSelfTestThread, TTNSingleActivityThread)
public:
    TTempSelfTestThread(bool aCreateSuspended, ITNInstrument* aInstrument, bool aUnlockLidAtEnd);
};

// Both stages in turn ("SelfTest"); a failing step stage skips the temperature stage.
class TSelfTestThread : public DeviceModel::impZDInstrumentActivity::TActivityThread {
    TN_CLASS(TSelfTestThread, DeviceModel::impZDInstrumentActivity::TActivityThread)
public:
    TSelfTestThread(bool aCreateSuspended, ITNInstrument* aInstrument);
    virtual void HandleOnSeekAborted(DeviceModel::intZDInstrument::IInstrActivity*) {}
    virtual void HandleOnSampleSearched(ITNActivity*, std::int32_t, bool) {}
    virtual void HandleOnTemperature(ITNActivity*, std::int32_t, std::int32_t, double) {}
    Rtl::Intf<ITNInstrument> GetTNInstrument();

protected:
    void DoExecute() override;
};

} // namespace TNModel
