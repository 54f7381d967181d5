#pragma once
// Unit PerformRun: a short real experiment on a plate the technician loads. Five two-step cycles (95 °C, 50 °C)
// with one acquisition each are loaded into the run sequencer and run with a progress bar; afterwards the
// acquisitions are read back from the data server's buffer, oldest first. The verdict is whether the last read
// succeeded.
//
// The wait for the run's reply is bounded: a run that has not answered after three times its estimate (at least
// the estimate and a minute) is aborted and the check fails, so a lost reply cannot hold the check for ever.
// The run's progress counts seconds of the check clock.

#include "service/checks/objects/CheckTimer.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace CheckObjects {

// The built-in programme of the run.
class TPerformRunParameters {
public:
    TPerformRunParameters() { Init(); }
    bool Init();

    bool FParametersLoaded = false;
    int FChannelCount = 0;
    int FProgramCount = 0;
    int FSegmentCount = 0;
    int FCycleCount = 0;
    int FIntegrationTime = 0;
    int FMaxIntegrationTime = 0;
    int FHeatRamp96TC5 = 0, FCoolRamp96TC5 = 0;
    int FHeatRamp96S = 0, FCoolRamp96S = 0;
    int FHeatRamp384TC = 0, FCoolRamp384TC = 0;
    int FHeatRamp384S = 0, FCoolRamp384S = 0;
    int FVolume = 0;
    int FHighTemp = 0;
    int FLowTemp = 0;
    int FHoldTime = 0;
    int FExFilter = 0;
    int FEmFilter = 0;
    int FNumberOfAcquisitions = 0;
};

class TPerformRun : public TObjectCheck {
    TN_CLASS(TPerformRun, TObjectCheck)
public:
    // The texts of the check (trace and instruction panel).
    static constexpr const char* kPlateEjected = "Check 1.1: MWP ejected";
    static constexpr const char* kRemovePlate = "Please remove plate";
    static constexpr const char* kRunNotAnswered = "Check 1.1: the run did not answer in time and was aborted";
    // The lamp's warm-up the estimate allows for, the seconds before and after the cycles, per cycle.
    static constexpr int kWarmupSeconds = 120;
    static constexpr int kRunMarginSeconds = 10;
    static constexpr int kCycleSeconds = 60;
    // The wait for the run's reply ends at this many estimates, and never before the estimate and a minute.
    static constexpr int kRunBoundFactor = 3;
    static constexpr int kRunBoundMinimumExtra = 60;

    explicit TPerformRun(int checkNumber);
    ~TPerformRun() override;

    void ExecuteCheck() override;
    void ResetCheck() override;

    bool IsPlateLoaded();
    // Loads the experiment; false (and the check failed) when a step is rejected.
    bool LoadExperiment();
    // Runs it until its reply; false (the run aborted, the check failed) when the reply never came in time.
    bool RunExperiment();
    bool GetAcquisition(int storrageIndex);
    void AbortRun();

    // The planned run time in seconds for the programme and the block type's ramps.
    static int PlannedRunTime(const TPerformRunParameters& p, int heatRamp, int coolRamp);
    // The seconds RunExperiment allows for: the cycles with margins, and the warm-up of a lamp that is off.
    static int EstimatedSeconds(const TPerformRunParameters& p, bool lampOff);
    static int RunBound(int estimate);
    static std::string ExecutingText(int estimate);
    // The progress shown after counter seconds of an estimate.
    static int Progress(int counter, int estimate) { return estimate > 0 ? counter * 100 / estimate : 100; }

    TPerformRunParameters& RunParameters() { return FRunParameters; }
    CheckCore::TEBlockType BlockType() const { return FBlockType; }
    int NumberOfWells() const { return FNumberOfWells; }
    bool RunActive() const { return FRunActive.load(); }
    // The acquisition filed under index (1 to 100), or null.
    const CheckCore::TAcquisitionData* Acquisition(int index) const;

private:
    std::uint8_t LampState();

    TPerformRunParameters FRunParameters;
    CheckCore::TEBlockType FBlockType = CheckCore::BTUndefined;
    int FNumberOfWells = 0;
    CheckCore::TAcquisitionArray FAcquisitions;
    std::atomic<bool> FRunActive{false};
};

} // namespace CheckObjects
