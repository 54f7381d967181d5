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
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>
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
    // A corrupt frame (already logged by the dispatcher) is reported silently and the wait goes on, instead of
    // ending the activity: a run keeps going through a noisy line.
    bool FDropCorruptFrames = false;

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

// ---- The activities of a run and of the fluorimeter

// An event handler that threads other than the activity's may set while it runs.
template <class M>
class TGuardedEvent {
public:
    M Get() const {
        std::lock_guard<std::mutex> lock(FLock);
        return FValue;
    }
    void Set(M aValue) {
        std::lock_guard<std::mutex> lock(FLock);
        FValue = std::move(aValue);
    }

private:
    mutable std::mutex FLock;
    M FValue{};
};

// Whole seconds of the instrument between two moments: the family clock's scale taken back out, so that a test
// running the clock faster sees the instrument's rules in proportion.
std::int64_t TNWholeSeconds(std::chrono::steady_clock::time_point aFrom, std::chrono::steady_clock::time_point aTo);

// Brings the chamber to a target temperature: constant-temperature readings at the target until one lies within
// half a degree, or until more than 20 seconds passed since the first reading that did not.
class TAdjustTempActivity : public TTNActivity, public virtual IAdjustTempActivity {
    TN_CLASS(TAdjustTempActivity, TTNActivity, IAdjustTempActivity)
public:
    explicit TAdjustTempActivity(IEMInstrument* aInstrument);
    bool GetEndWhenTargetReached() override { return FEndWhenTargetReached; }
    double GetCurrentTemp() override { return FCurrentTemp; }
    TTemperatureMethod GetOnTemperature() override { return FOnTemperature.Get(); }
    double GetTargetTemp() override { return FTargetTemp; }
    void SetEndWhenTargetReached(bool aValue) override { FEndWhenTargetReached = aValue; }
    void SetOnTemperature(TTemperatureMethod aValue) override { FOnTemperature.Set(aValue); }
    void SetTargetTemp(double aValue) override { FTargetTemp = aValue; }
    // Within half a degree of the target, both bounds excluded.
    static bool InBand(double aTarget, double aCurrent) { return aTarget - 0.5 < aCurrent && aCurrent < aTarget + 0.5; }

protected:
    void DoExecute() override;
    void DoInitiateAbort() override;
    void StopActivity() override;
    void HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) override;
    void SendCommands() override;

private:
    std::atomic<double> FTargetTemp{0};
    std::atomic<double> FCurrentTemp{0};
    std::atomic<bool> FEndWhenTargetReached{true};
    TGuardedEvent<TTemperatureMethod> FOnTemperature;
    bool FLidLockedAtStart = false;
    bool FFirstReadingSet = false;
    std::chrono::steady_clock::time_point FFirstReadingTime;
    bool FTemperatureSeen = false;
    bool FLidLockSeen = false;
};

// The search for filled carousel positions: lid locked, step processor active, LED set and warmed up, carousel
// moving, one seek command, then the returns until the variant's final one.
class TSeekSamplesActivity : public TTNActivity, public virtual ISeekSamplesActivity {
    TN_CLASS(TSeekSamplesActivity, TTNActivity, ISeekSamplesActivity)
public:
    explicit TSeekSamplesActivity(IEMInstrument* aInstrument);
    std::int32_t GetAccumulatedTime() override { return FAccumulatedTime; }
    std::int32_t GetFoundCount() override { return FFoundCount; }
    std::int32_t GetLEDMeasure() override { return FLEDMeasure; }
    std::int32_t GetLEDWarmup() override { return FLEDWarmup; }
    bool GetLockLidWhenStarting() override { return FLockLidWhenStarting; }
    TInstrActivityMethod GetOnSeekAborted() override { return FOnSeekAborted.Get(); }
    TLEDHeatingMethod GetOnLEDHeatingUp() override { return FOnLEDHeatingUp.Get(); }
    TSampleSearchedMethod GetOnSampleSearched() override { return FOnSampleSearched.Get(); }
    TStartLEDHeatingPeriodMethod GetOnStartLEDHeatingPeriod() override { return FOnStartLEDHeatingPeriod.Get(); }
    TInstrActivityMethod GetOnStartSeeking() override { return FOnStartSeeking.Get(); }
    TTimeTemperatureMethod GetOnTemperature() override { return FOnTemperature.Get(); }
    bool GetSeekAborted() override { return FSeekAborted; }
    TTNSeekType GetSeekType() override { return FSeekType; }
    bool GetTurnOffLED() override { return FTurnOffLED; }
    bool GetUpdateLED() override { return FUpdateLED; }
    bool GetUseThreshold() override { return FUseThreshold; }
    void InitLED() override;
    void SetLEDMeasure(std::int32_t aValue) override { FLEDMeasure = aValue; }
    void SetLEDWarmup(std::int32_t aValue) override { FLEDWarmup = aValue; }
    void SetLockLidWhenStarting(bool aValue) override { FLockLidWhenStarting = aValue; }
    void SetOnLEDHeatingUp(TLEDHeatingMethod aValue) override { FOnLEDHeatingUp.Set(aValue); }
    void SetOnSampleSearched(TSampleSearchedMethod aValue) override { FOnSampleSearched.Set(aValue); }
    void SetOnSeekAborted(TInstrActivityMethod aValue) override { FOnSeekAborted.Set(std::move(aValue)); }
    void SetOnStartLEDHeatingPeriod(TStartLEDHeatingPeriodMethod aValue) override { FOnStartLEDHeatingPeriod.Set(aValue); }
    void SetOnStartSeeking(TInstrActivityMethod aValue) override { FOnStartSeeking.Set(std::move(aValue)); }
    void SetOnTemperature(TTimeTemperatureMethod aValue) override { FOnTemperature.Set(aValue); }
    void SetTurnOffLED(bool aValue) override { FTurnOffLED = aValue; }
    void SetUpdateLED(bool aValue) override { FUpdateLED = aValue; }
    void SetUseThreshold(bool aValue) override { FUseThreshold = aValue; }
    // The sub-class's LED defaults replace the LED values when the instrument has a sub-class.
    void InitFromInstrumentSubClass();
    std::int32_t GetReturnCount() const { return FReturnCount; }

protected:
    void DoExecute() override;
    void DoInitiateAbort() override;
    void DoAbortBeforeExecute() override;
    void HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) override;
    void SendCommands() override;
    // The variant's seek command with one data byte per value (each sent plus 0x20); a value outside 0..255
    // fails with a range error before anything is sent.
    void SendSeek(std::uint8_t aCommand, std::initializer_list<std::int32_t> aValues);

    std::atomic<std::int32_t> FAccumulatedTime{0};
    std::atomic<std::int32_t> FFoundCount{0};
    std::atomic<std::int32_t> FLEDMeasure{0};
    std::atomic<std::int32_t> FLEDWarmup{0};
    std::atomic<bool> FLockLidWhenStarting{true};
    std::atomic<bool> FSeekAborted{false};
    TTNSeekType FSeekType = sstSingle;
    std::atomic<bool> FTurnOffLED{true};
    std::atomic<bool> FUpdateLED{true};
    std::atomic<bool> FUseThreshold{false};
    std::atomic<std::int32_t> FReturnCount{0};
    TGuardedEvent<TLEDHeatingMethod> FOnLEDHeatingUp;
    TGuardedEvent<TStartLEDHeatingPeriodMethod> FOnStartLEDHeatingPeriod;
    TGuardedEvent<TInstrActivityMethod> FOnStartSeeking;
    TGuardedEvent<TSampleSearchedMethod> FOnSampleSearched;
    TGuardedEvent<TTimeTemperatureMethod> FOnTemperature;
    TGuardedEvent<TInstrActivityMethod> FOnSeekAborted;
};

class TSingleSeekActivity : public TSeekSamplesActivity, public virtual ISingleSeekActivity {
    TN_CLASS(TSingleSeekActivity, TSeekSamplesActivity, ISingleSeekActivity)
public:
    explicit TSingleSeekActivity(IEMInstrument* aInstrument);
    TProtocolMethod GetOnStepperStatus() override { return FOnStepperStatus.Get(); }
    std::int32_t GetSampleNo() override { return FSampleNo; }
    void SetOnStepperStatus(TProtocolMethod aValue) override { FOnStepperStatus.Set(aValue); }
    void SetSampleNo(std::int32_t aValue) override { FSampleNo = aValue; }

protected:
    void HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) override;
    void SendCommands() override;

private:
    std::atomic<std::int32_t> FSampleNo{0};
    TGuardedEvent<TProtocolMethod> FOnStepperStatus;
};

class TSingleSeekMultiChActivity : public TSeekSamplesActivity, public virtual ISingleSeekMultiChActivity {
    TN_CLASS(TSingleSeekMultiChActivity, TSeekSamplesActivity, ISingleSeekMultiChActivity)
public:
    explicit TSingleSeekMultiChActivity(IEMInstrument* aInstrument);
    std::int32_t GetSampleNo() override { return FSampleNo; }
    void SetSampleNo(std::int32_t aValue) override { FSampleNo = aValue; }
    // What each detection channel saw at the position of the last result (empty before one and after a seek
    // whose result was refused); read once Execute has returned.
    std::vector<bool> GetChannelsFound() const { return FChannelsFound; }

protected:
    void DoExecute() override;
    void HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) override;
    void SendCommands() override;

private:
    std::atomic<std::int32_t> FSampleNo{0};
    std::vector<bool> FChannelsFound;
};

class TCrossSeekActivity : public TSeekSamplesActivity, public virtual ICrossSeekActivity {
    TN_CLASS(TCrossSeekActivity, TSeekSamplesActivity, ICrossSeekActivity)
public:
    explicit TCrossSeekActivity(IEMInstrument* aInstrument);
    TSeekReportMethod GetOnSeekReport() override { return FOnSeekReport.Get(); }
    std::int32_t GetSeekCount() override { return FSeekCount; }
    void SetOnSeekReport(TSeekReportMethod aValue) override { FOnSeekReport.Set(aValue); }
    void SetSeekCount(std::int32_t aValue) override { FSeekCount = aValue; }
    // The filled positions of a seek result (count byte, then one byte per position, each plus 0x20); a
    // result whose count does not match its position bytes, or with a byte below 0x20, fails with a range error.
    static std::vector<std::uint8_t> DecodeSeekResult(const std::vector<std::uint8_t>& aData);

protected:
    void HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) override;
    void SendCommands() override;

private:
    std::atomic<std::int32_t> FSeekCount{0};
    TGuardedEvent<TSeekReportMethod> FOnSeekReport;
};

// The thermal cycling of a run: the programs loaded, the run started, and the step processor's returns followed
// to the end of the run. Requests for ten more cycles and the early end of a program come from other threads.
class TCyclingActivity : public TTNActivity, public virtual ICyclingActivity {
    TN_CLASS(TCyclingActivity, TTNActivity, ICyclingActivity)
public:
    explicit TCyclingActivity(IEMInstrument* aInstrument);
    std::int32_t GetAccumulatedTime() override { return FAccumulatedTime; }
    std::string GetExperimentID() override;
    std::string GetExperimentName() override;
    TCalibrationMethod GetOnCalibrationValues() override { return FOnCalibrationValues.Get(); }
    TProtocolMethod GetOnEndMeasuringCycle() override { return FOnEndMeasuringCycle.Get(); }
    TInstrActivityMethod GetOnEndRun() override { return FOnEndRun.Get(); }
    TNextProgramMethod GetOnNextProgram() override { return FOnNextProgram.Get(); }
    TNextSegmentMethod GetOnNextSegment() override { return FOnNextSegment.Get(); }
    TSampleMeasurementMethod GetOnSampleMeasurement() override { return FOnSampleMeasurement.Get(); }
    TSerialNumbersMethod GetOnSerialNumbers() override { return FOnSerialNumbers.Get(); }
    TProtocolMethod GetOnStepperStatus() override { return FOnStepperStatus.Get(); }
    TTimeTemperatureMethod GetOnTemperature() override { return FOnTemperature.Get(); }
    Rtl::Intf<ITNRunProgramList> GetRunPrograms() override;
    bool GetTurnOffLED() override { return FTurnOffLED; }
    void SetExperimentID(const std::string& aValue) override;
    void SetExperimentName(const std::string& aValue) override;
    void SetOnCalibrationValues(TCalibrationMethod aValue) override { FOnCalibrationValues.Set(aValue); }
    void SetOnEndMeasuringCycle(TProtocolMethod aValue) override { FOnEndMeasuringCycle.Set(aValue); }
    void SetOnEndRun(TInstrActivityMethod aValue) override { FOnEndRun.Set(std::move(aValue)); }
    void SetOnNextProgram(TNextProgramMethod aValue) override { FOnNextProgram.Set(aValue); }
    void SetOnNextSegment(TNextSegmentMethod aValue) override { FOnNextSegment.Set(aValue); }
    void SetOnSampleMeasurement(TSampleMeasurementMethod aValue) override { FOnSampleMeasurement.Set(aValue); }
    void SetOnSerialNumbers(TSerialNumbersMethod aValue) override { FOnSerialNumbers.Set(aValue); }
    void SetOnStepperStatus(TProtocolMethod aValue) override { FOnStepperStatus.Set(aValue); }
    void SetOnTemperature(TTimeTemperatureMethod aValue) override { FOnTemperature.Set(aValue); }
    void SetRunPrograms(ITNRunProgramList* aValue) override;
    void SetTurnOffLED(bool aValue) override { FTurnOffLED = aValue; }
    void AddAdditionalCycles(std::int32_t aCycles) override;
    bool AddAdditionalCyclesAndWait(std::int32_t aCycles, std::int32_t& aProgramNo) override;
    void EndProgram() override;
    void GetAdditionalCyclesInfo(bool& aAccepted, std::int32_t& aProgramNo) override;
    TAdditionalCyclesMethod GetOnAdditionalCycles() override { return FOnAdditionalCycles.Get(); }
    TEndProgramMethod GetOnEndProgram() override { return FOnEndProgram.Get(); }
    void SetOnAdditionalCycles(TAdditionalCyclesMethod aValue) override { FOnAdditionalCycles.Set(aValue); }
    void SetOnEndProgram(TEndProgramMethod aValue) override { FOnEndProgram.Set(aValue); }

    std::int32_t GetProgramNo() const { return FProgramNo; }
    std::int32_t GetSegmentNo() const { return FSegmentNo; }
    std::int32_t GetCycleNo() const { return FCycleNo; }

protected:
    void DoExecute() override;
    void DoInitiateAbort() override;
    void DoBeforeEachProtocol() override;
    void HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) override;
    void SendCommands() override;

private:
    void HandleSampleMeasurement(ITNReturnProtocol* aProtocol);
    void LookForAdditionalCycles();
    void LookForEndProgram();
    bool LidReleased();
    bool Version13OrLater();

    std::shared_mutex FSync; // the three request members
    bool FEndProgramRequested = false;
    std::int32_t FAdditionalCyclesProgramNo = 0;
    std::int32_t FAdditionalCyclesCount = 0;
    TTNGainArray FCalibratedGains;
    std::atomic<std::int32_t> FCycleNo{0};
    std::vector<double> FFluors;
    std::vector<double> FGains;
    bool FNeedsCalibrationValues = false;
    std::atomic<std::int32_t> FProgramNo{-1};
    bool FCalibrationValuesReceived = false;
    std::atomic<std::int32_t> FSegmentNo{0};
    TTNGainArray FStandardGains;
    std::atomic<std::int32_t> FAccumulatedTime{0};
    std::mutex FTextLock;
    std::string FExperimentID, FExperimentName;
    TGuardedEvent<TAdditionalCyclesMethod> FOnAdditionalCycles;
    TGuardedEvent<TCalibrationMethod> FOnCalibrationValues;
    TGuardedEvent<TProtocolMethod> FOnEndMeasuringCycle;
    TGuardedEvent<TEndProgramMethod> FOnEndProgram;
    TGuardedEvent<TInstrActivityMethod> FOnEndRun;
    TGuardedEvent<TNextProgramMethod> FOnNextProgram;
    TGuardedEvent<TNextSegmentMethod> FOnNextSegment;
    TGuardedEvent<TSampleMeasurementMethod> FOnSampleMeasurement;
    TGuardedEvent<TSerialNumbersMethod> FOnSerialNumbers;
    TGuardedEvent<TProtocolMethod> FOnStepperStatus;
    TGuardedEvent<TTimeTemperatureMethod> FOnTemperature;
    std::mutex FProgramsLock;
    Rtl::Intf<ITNRunProgramList> FRunPrograms;
    std::atomic<bool> FTurnOffLED{true};
};

// The live fluorimeter: one sample in the optics at a temperature, its fluorescence reported reading by reading
// until aborted; the targets may change from other threads and are applied before the next awaited reading.
class TRTFActivity : public TTNActivity, public virtual IRTFActivity {
    TN_CLASS(TRTFActivity, TTNActivity, IRTFActivity)
public:
    explicit TRTFActivity(IEMInstrument* aInstrument);
    std::int32_t GetAccumulatedTime() override { return FAccumulatedTime; }
    Rtl::Intf<IAdjustTempActivity> GetAdjustTempActivity() override { return FAdjustTempActivity; }
    // An index outside the channels sizes the arrays first (on the activity's own thread or before the run);
    // one still outside, or asked from another thread while it runs, fails with a range error.
    std::int32_t GetCurrentGains(std::int32_t aIndex) override;
    std::int32_t GetCurrentLEDPower() override { return FCurrentLEDPower; }
    std::int32_t GetCurrentSample() override { return FCurrentSample; }
    double GetCurrentTemp() override { return FCurrentTemp; }
    Rtl::Intf<BaseModel::IDetectionFormat> GetDetectionFormat() override;
    TCalibrationReadingMethod GetOnCalibrationReading() override { return FOnCalibrationReading.Get(); }
    TTimeTemperatureMethod GetOnTemperature() override { return FOnTemperature.Get(); }
    Rtl::Intf<ISingleSeekActivity> GetSeekActivity() override { return FSeekActivity; }
    std::int32_t GetTargetGains(std::int32_t aIndex) override;
    std::int32_t GetTargetLEDPower() override { return FTargetLEDPower; }
    std::int32_t GetTargetSample() override { return FTargetSample; }
    std::int32_t GetTargetTemp() override { return FTargetTemp; }
    bool GetTurnOffLED() override { return FTurnOffLED; }
    void SetDetectionFormat(BaseModel::IDetectionFormat* aValue) override;
    void SetOnCalibrationReading(TCalibrationReadingMethod aValue) override { FOnCalibrationReading.Set(aValue); }
    void SetOnTemperature(TTimeTemperatureMethod aValue) override { FOnTemperature.Set(aValue); }
    void SetTargetGains(std::int32_t aIndex, std::int32_t aValue) override;
    void SetTargetLEDPower(std::int32_t aValue) override { FTargetLEDPower = aValue; }
    void SetTargetSample(std::int32_t aValue) override { FTargetSample = aValue; }
    void SetTargetTemp(std::int32_t aValue) override { FTargetTemp = aValue; }
    void SetTurnOffLED(bool aValue) override { FTurnOffLED = aValue; }
    void RequestAbort() override;
    void InitFromInstrumentSubClass();

protected:
    void DoExecute() override;
    void StopActivity() override;
    void DoBeforeEachProtocol() override;
    void HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) override;
    void SendCommands() override;

private:
    bool OnOwnThreadOrIdle();
    void CheckAllTargetValues();
    void UpdateTemperature();
    void UpdateLED();
    void UpdateGains();
    void UpdateSample();
    void RangeCheck(std::int32_t aIndex);

    Rtl::Intf<IAdjustTempActivity> FAdjustTempActivity;
    Rtl::Intf<ISingleSeekActivity> FSeekActivity;
    std::atomic<std::int32_t> FTargetTemp{0};
    std::atomic<double> FCurrentTemp{0};
    std::atomic<std::int32_t> FTargetLEDPower{0}, FCurrentLEDPower{0};
    std::atomic<std::int32_t> FTargetSample{0}, FCurrentSample{0};
    mutable std::mutex FGainLock; // the two gain arrays and the fluorescence values
    std::vector<std::int32_t> FTargetGains, FCurrentGains;
    std::vector<double> FFluors;
    std::atomic<std::int32_t> FAccumulatedTime{0};
    std::mutex FFormatLock;
    Rtl::Intf<BaseModel::IDetectionFormat> FDetectionFormat;
    std::atomic<bool> FTurnOffLED{true};
    std::atomic<std::thread::id> FExecutingThread{};
    TGuardedEvent<TTimeTemperatureMethod> FOnTemperature;
    TGuardedEvent<TCalibrationReadingMethod> FOnCalibrationReading;
};

class TAdjustTempThread : public TTNSingleActivityThread {
    TN_CLASS(TAdjustTempThread, TTNSingleActivityThread)
public:
    TAdjustTempThread(bool aCreateSuspended, ITNInstrument* aInstrument, bool aUnlockLidAtEnd, std::int32_t aTargetTemp);
    virtual void HandleOnTemperature(ITNActivity*, double, bool) {}

protected:
    void DoExecute() override;

private:
    std::int32_t FTargetTemp;
};

class TSeekSamplesThread : public TTNSingleActivityThread {
    TN_CLASS(TSeekSamplesThread, TTNSingleActivityThread)
public:
    TSeekSamplesThread(bool aCreateSuspended, ITNInstrument* aInstrument, TTNSeekType aSeekType, bool aUnlockLidAtEnd,
                       std::int32_t aSampleNoOrCount, std::int32_t aLEDWarmup, std::int32_t aLEDMeasure);
    virtual void HandleOnLEDHeatingUp(ITNActivity*, double, double) {}
    virtual void HandleOnSeekAborted(DeviceModel::intZDInstrument::IInstrActivity*) {}
    virtual void HandleOnSampleSearched(ITNActivity*, std::int32_t, bool) {}
    virtual void HandleOnSeekReport(ITNActivity*, const std::vector<std::uint8_t>&) {}
    virtual void HandleOnStartLEDHeatingPeriod(ITNActivity*, double, double) {}
    virtual void HandleOnStartSeeking(DeviceModel::intZDInstrument::IInstrActivity*) {}
    virtual void HandleOnTemperature(ITNActivity*, std::int32_t, std::int32_t, double) {}
    virtual void HandleOnStepperStatus(ITNActivity*, ITNReturnProtocol*) {}

protected:
    void DoExecute() override;

private:
    TTNSeekType FSeekType;
    std::int32_t FSampleNoOrCount, FLEDWarmup, FLEDMeasure;
};

class TCyclingThread : public TTNSingleActivityThread {
    TN_CLASS(TCyclingThread, TTNSingleActivityThread)
public:
    TCyclingThread(bool aCreateSuspended, ITNInstrument* aInstrument);
    virtual void HandleOnAdditionalCycles(ITNActivity*, bool, std::int32_t, std::int32_t) {}
    virtual void HandleOnCalibrationValues(ITNActivity*, const TTNGainArray&, const TTNGainArray&) {}
    virtual void HandleOnEndMeasuringCycle(ITNActivity*, ITNReturnProtocol*) {}
    virtual void HandleOnEndProgram(ITNActivity*, std::int32_t) {}
    virtual void HandleOnEndRun(DeviceModel::intZDInstrument::IInstrActivity*) {}
    virtual void HandleOnNextProgram(ITNActivity*, std::int32_t, std::int32_t, std::int32_t) {}
    virtual void HandleOnNextSegment(ITNActivity*, std::int32_t, std::int32_t, std::int32_t) {}
    virtual void HandleOnSampleMeasurement(ITNActivity*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                           std::int32_t, std::int32_t, std::int32_t, double,
                                           const std::vector<double>&, const std::vector<double>&) {}
    virtual void HandleOnSerialNumbers(ITNActivity*, std::uint32_t, std::uint32_t) {}
    virtual void HandleOnStepperStatus(ITNActivity*, ITNReturnProtocol*) {}
    virtual void HandleOnTemperature(ITNActivity*, std::int32_t, std::int32_t, double) {}

protected:
    void DoExecute() override;
};

class TRTFThread : public TTNSingleActivityThread {
    TN_CLASS(TRTFThread, TTNSingleActivityThread)
public:
    TRTFThread(bool aCreateSuspended, ITNInstrument* aInstrument, bool aUnlockLidAtEnd);
    virtual void HandleOnCalibrationReading(ITNActivity*, std::int32_t, std::int32_t, std::int32_t, double,
                                            const std::vector<double>&) {}
    virtual void HandleOnTemperature(ITNActivity*, double, bool) {}

protected:
    void DoExecute() override;
};

} // namespace TNModel
