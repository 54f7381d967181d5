#pragma once
// Unit MeasureFlatField: the flat-field measurement. With the cover cooled, a test plate runs a short
// isothermal programme with one acquisition per measurement, then again turned round; the per-well means of both
// runs go to the flat-field library, and the fitted coefficients are written into the basic excitation filter's
// record of the detection controller, the standard values into every other filter's.
//
// The cover temperature is polled by a timer on the main loop through the main thread's own response holder;
// the worker only reads the flags it leaves.

#include "service/checks/flatfield/FlatFieldAlgorithm.h"
#include "service/checks/flatfield/MeasureFlatFieldParameters.h"
#include "service/checks/flatfield/VktFileRecord.h"

#include "service/checks/objects/CheckTimer.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>

namespace FieldFlatCheck {

class TMeasureFlatField : public CheckObjects::TObjectCheck {
    TN_CLASS(TMeasureFlatField, CheckObjects::TObjectCheck)
public:
    // The pieces of the measurement.
    static constexpr int kOpenPosition = 167000, kBarcodePosition = 65335, kClosePosition = 0;
    static constexpr int kExWaveLength = 483, kEmWaveLength = 533;
    static constexpr int kDefaultCoverFixTemperature = 105;
    // How long the run's reply is waited for at most, for an estimated duration (seconds).
    static int RunBound(int estimate) { return std::max(3 * estimate, estimate + 60); }

    // Loads the parameters (and saves them at once), reads block and cover type.
    explicit TMeasureFlatField(int checkNumber);
    ~TMeasureFlatField() override;

    void InitCheck() override;
    void ExecuteCheck() override;
    void ResetCheck() override;

    bool LoadExperiment();
    void RunExperiment();
    bool InterpreteRunData(int runNumber);
    void CompareRunData();
    bool IsRawDataInRange();
    void CalculateMeans();

    // In whole degrees; -1 when the cover type is not known.
    int GetCoverHeaterFixTemperature(CheckCore::TECoverType coverType);
    bool SetCoverHeaterFixTemperature(CheckCore::TECoverType coverType, int temperature);
    // The timer's poll.
    void DoUpdateCoverTemp();

    int GetEXFilterPos(int waveLength);
    int GetEMFilterPos(int waveLength);
    bool UpdateExFlatField(int filterId, const std::array<std::int32_t, 6>& coefficients);
    bool UpdateEmFlatField(int filterId, const std::array<std::int32_t, 6>& coefficients);
    bool SetAllFlatFieldParameters(const std::array<std::int32_t, 6>& coefficients);

    void MoveToOpenPosition();
    void MoveToClosePosition();
    void MoveToBarcodePosition();
    void ReadBarcode(std::string& code);
    void GetLastReadBarcode(std::string& code);

    TMeasureFlatFieldParameters& Parameters() const { return *FParameters; }
    TMeasureFlatFieldResults* Results() const { return FResults.get(); }
    int NumberOfAcq() const { return FNumberOfAcq; }
    CheckCore::TECoverType CoverType() const { return FCoverType; }
    bool CoverCooled() const { return FCoverCooled.load(); }
    bool CoverAtFixTemp() const { return FCoverAtFixTemp.load(); }
    int CoverFixTemp() const { return FCoverFixTemp; }
    bool CoverTimerEnabled() const { return FCoverTempTimer->Enabled(); }
    const CheckCore::TAcquisitionData& Means() const { return *FMeans; }
    const CheckCore::TAcquisitionData& RunOneMeans() const { return *FRunOneMeans; }

private:
    bool UpdateFlatField(bool excitation, int filterId, const std::array<std::int32_t, 6>& coefficients);
    int FilterPos(bool excitation, int waveLength);
    // Waits until the flag holds, testing once a second; false when the cover poll has stopped first.
    bool WaitTillCoverCooled();
    void MoveX(int position);

    std::unique_ptr<CheckObjects::TCheckTimer> FCoverTempTimer;
    CheckCore::TEBlockType FBlockType = CheckCore::BTUndefined;
    CheckCore::TECoverType FCoverType = CheckCore::CTUndefined;
    int FNumberOfAcq = 0;
    std::unique_ptr<TMeasureFlatFieldResults> FResults;
    std::unique_ptr<TMeasureFlatFieldParameters> FParameters;
    CheckCore::TAcquisitionArray FAcquisitions;
    Rtl::TOwned<CheckCore::TAcquisitionData> FMeans;
    Rtl::TOwned<CheckCore::TAcquisitionData> FRunOneMeans;
    std::unique_ptr<TFlatFieldAlgorithm> FAlgorithm;
    BaseRuntime::TtcDoubleArray FNormal, FInvers;
    std::atomic<bool> FCoverCooled{false};
    std::atomic<bool> FCoverAtFixTemp{false};
    int FCoverFixTemp = -1;
    std::unique_ptr<TVktRawDataFile> FRawDataFile;
};

} // namespace FieldFlatCheck
