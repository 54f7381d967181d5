#pragma once
// The run on a carousel instrument, carried out by one thread: the chamber brought to the seek temperature, the
// carousel searched for its filled positions, the seek result checked against the experiment (a question to the
// user when positions are missing), and the run programs cycled. Every measurement becomes a row of the run's raw
// acquisition table and every temperature of the cycling an entry of its temperature log; program, segment,
// acquisition, seek and status changes are published, and every five minutes of cycling the acquisitions and the
// temperature log are backed up beside the last backup and renamed into place.

#include "instrument/carousel/impTNActivity.h"
#include "instrument/impZDInstrumentActivity.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {
struct IEMSample;
}

namespace TNModel {

// The run's program list as the family's (nil for a list of another family).
Rtl::Intf<ITNRunProgramList> TNRunProgramsOf(DeviceModel::intZDInstrument::IEMRunProgramList* aPrograms);

class TCustomTNRunThread : public DeviceModel::impZDInstrumentActivity::TRunActivityThread {
    TN_CLASS(TCustomTNRunThread, DeviceModel::impZDInstrumentActivity::TRunActivityThread)
public:
    using IInstrActivity = DeviceModel::intZDInstrument::IInstrActivity;
    TCustomTNRunThread(bool aCreateSuspended, DeviceModel::intZDInstrument::IEMInstrument* aInstrument);

    bool PerformRun() override;

    virtual bool AcceptSeekResults() { return true; }
    virtual void HandleOnSeekAborted(IInstrActivity*) {}
    virtual void HandleOnAdditionalCycles(ITNActivity*, bool, std::int32_t, std::int32_t) {}
    virtual void HandleOnEndProgram(ITNActivity*, std::int32_t) {}
    virtual void HandleOnAdjustTempTemp(ITNActivity*, double, bool) {}
    virtual void HandleBeforeEachProtocol(IInstrActivity*) {}
    virtual void HandleOnCalibrationValues(ITNActivity*, const TTNGainArray&, const TTNGainArray&) {}
    virtual void HandleOnEndMeasuringCycle(ITNActivity*, ITNReturnProtocol*) {}
    virtual void HandleOnEndRun(IInstrActivity*) {}
    virtual void HandleOnLEDHeatingUp(ITNActivity*, double, double) {}
    virtual void HandleOnNextProgram(ITNActivity*, std::int32_t, std::int32_t, std::int32_t) {}
    virtual void HandleOnNextSegment(ITNActivity*, std::int32_t, std::int32_t, std::int32_t) {}
    virtual void HandleOnSampleMeasurement(ITNActivity*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                           std::int32_t, std::int32_t, std::int32_t, double,
                                           const std::vector<double>&, const std::vector<double>&) {}
    virtual void HandleOnSampleSearched(ITNActivity*, std::int32_t, bool) {}
    virtual void HandleOnSeekReport(ITNActivity*, const std::vector<std::uint8_t>&) {}
    virtual void HandleOnSerialNumbers(ITNActivity*, std::uint32_t, std::uint32_t) {}
    virtual void HandleOnStartLEDHeatingPeriod(ITNActivity*, double, double) {}
    virtual void HandleOnStartSeeking(IInstrActivity*) {}
    virtual void HandleOnStepperStatus(ITNActivity*, ITNReturnProtocol*) {}
    virtual void HandleOnTemperature(ITNActivity*, std::int32_t, std::int32_t, double) {}

    Rtl::Intf<ITNInstrument> GetTNInstrument();
    Rtl::Intf<IAdjustTempActivity> GetAdjustTempActivity() { return FAdjustTempActivity; }
    Rtl::Intf<ICrossSeekActivity> GetCrossSeekActivity() { return FCrossSeekActivity; }
    Rtl::Intf<ICyclingActivity> GetCyclingActivity() { return FCyclingActivity; }

protected:
    void CompleteAbortRequest(IInstrActivity* aActivity) override;
    // The run's program list; nil without run or protocol.
    Rtl::Intf<DeviceModel::intZDInstrument::IEMRunProgramList> RunPrograms();

    Rtl::Intf<IAdjustTempActivity> FAdjustTempActivity;
    Rtl::Intf<ICrossSeekActivity> FCrossSeekActivity;
    Rtl::Intf<ICyclingActivity> FCyclingActivity;
};

class TTNRunActivityThread : public TCustomTNRunThread {
    TN_CLASS(TTNRunActivityThread, TCustomTNRunThread)
public:
    using TCustomTNRunThread::TCustomTNRunThread;

    bool PerformRun() override;
    bool AcceptSeekResults() override;
    void HandleBeforeStart(IInstrActivity* aActivity) override;
    void HandleBeforeEachProtocol(IInstrActivity* aActivity) override;
    void HandleOnAdditionalCycles(ITNActivity*, bool aProgramAlreadyCompleted, std::int32_t aProgramNo,
                                  std::int32_t aCycles) override;
    void HandleOnAdjustTempTemp(ITNActivity*, double aTemperature, bool) override;
    void HandleOnEndMeasuringCycle(ITNActivity*, ITNReturnProtocol*) override;
    void HandleOnEndProgram(ITNActivity*, std::int32_t aProgramNo) override;
    void HandleOnLEDHeatingUp(ITNActivity*, double aTimeToHeat, double aElapsedTime) override;
    void HandleOnNextProgram(ITNActivity*, std::int32_t aProgramNo, std::int32_t aSegmentNo, std::int32_t aCycleNo) override;
    void HandleOnNextSegment(ITNActivity*, std::int32_t aProgramNo, std::int32_t aSegmentNo, std::int32_t aCycleNo) override;
    void HandleOnSampleMeasurement(ITNActivity*, std::int32_t aProgramNo, std::int32_t aSegmentNo, std::int32_t aCycleNo,
                                   std::int32_t aSampleNo, std::int32_t aAccumulatedTime, std::int32_t aTimeInterval,
                                   std::int32_t aErrorCode, double aTemp, const std::vector<double>& aFluors,
                                   const std::vector<double>& aGains) override;
    void HandleOnSampleSearched(ITNActivity*, std::int32_t aSamplePos, bool aFound) override;
    void HandleOnSeekReport(ITNActivity*, const std::vector<std::uint8_t>& aFoundPositions) override;
    void HandleOnSerialNumbers(ITNActivity*, std::uint32_t aMeter, std::uint32_t aPhotometer) override;
    void HandleOnStartLEDHeatingPeriod(ITNActivity*, double aTimeToHeat, double aElapsedTime) override;
    void HandleOnStartSeeking(IInstrActivity*) override;
    void HandleOnStepperStatus(ITNActivity*, ITNReturnProtocol*) override;
    void HandleOnTemperature(ITNActivity* aActivity, std::int32_t aAccumulatedTime, std::int32_t aTimeInterval,
                             double aTemperature) override;

    // The two files of the automatic backup, written into the folder: each beside its place first and then
    // renamed over the previous one, so that a failure keeps the previous pair.
    void PerformAutoBackupTo(const std::string& aFolder);
    void PerformAutoBackup();
    // More than 300 seconds of the instrument since the last backup.
    static bool BackupDue(double aElapsedMs, double aLastBackupMs);
    double GetLastBackupTime() const { return FLastBackupTime; }
    const std::vector<std::int32_t>& GetUnexpectedPositions() const { return FUnexpectedPositions; }

    // The missing-samples question, one line per position the seek did not find (a position without sample is
    // listed with an empty name).
    static std::string MissingSamplesQuestion(const std::vector<bool>& aFoundAt,
                                              const std::vector<Rtl::Intf<BaseModel::IEMSample>>& aSamples,
                                              const std::vector<std::string>& aNames);
    // The message of EEPMismatch (9215): the found positions flagged empty, 0-based.
    static std::string UnexpectedPositionsMessage(const std::vector<std::int32_t>& aPositions);
    // After the answer Yes: the found positions whose samples are flagged empty; when there are none, every
    // position's sample is flagged empty exactly when it was not found (positions without sample flag nothing).
    static std::vector<std::int32_t> ApplyMissingSamples(const std::vector<bool>& aFoundAt,
                                                         const std::vector<Rtl::Intf<BaseModel::IEMSample>>& aSamples);

protected:
    void AskIfContinueWithMissingSamples();
    void PublishSegmentEvent(std::int32_t aProgramNo, std::int32_t aSegmentNo, std::int32_t aCycleNo);
    void Queue(BaseRuntime::IQblThreadEvent* aEvent);

private:
    bool FStopRun = false;
    std::vector<std::int32_t> FUnexpectedPositions;
    double FLastBackupTime = 0;
};

} // namespace TNModel
