#pragma once
// Unit CheckBlockThermoCycler: the block's test profile (to 42 °C, up to 95 °C, back to 42 °C, off) while a timer
// samples seven temperatures of the block cycler every 2.1 s for the form's chart. The verdict rests on the
// plausibility of the temperatures before the profile starts; the profile itself is for the technician to watch.
//
// The timer's readings, the worker's commands and ResetCheck on the main thread each go through a response holder
// of their own; the readings of the timer and of the worker are serialized by a lock of their own.

#include "service/checks/objects/CheckTimer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace CheckObjects {

// One reading, in hundredths of a degree.
struct TCyclerCoverTTTemperatures {
    int FBlockTemp = 0; // the block's control sensor
    int FMonitorTemp1 = 0;
    int FMonitorTemp2 = 0;
    int FCoverTemp = 0;
    int FHeatsinkTemp1 = 0;
    int FHeatsinkTemp2 = 0;
    int FHeatsinkTempFet = 0; // the heat sink of the electronics rack
};

// The built-in limits and targets of the block and cover checks.
class TCyclerCoverTTParameters {
public:
    TCyclerCoverTTParameters();
    // Fills every field; whether the device type is one the checks know ("96" or "384").
    bool Init();
    // The parameters as text ("Parameters not loaded" before a successful Init).
    std::string Dump() const;

    bool FParametersLoaded = false;
    std::string FDeviceType, FBlockType96, FCoverType96, FBlockType384, FCoverType384;
    std::unique_ptr<TCyclerCoverTTTemperatures> FMinTemperatures, FMaxTemperatures;
    int FCoverRamp = 0, FCoverTime = 0, FCoverTempDiff = 0, FCoverTempTol = 0;
    int FLowBlockTemp = 0, FHighBlockTemp = 0;
    int FBlockRamp384 = 0, FBlockRamp96 = 0, FBlockCoolRamp384 = 0, FBlockCoolRamp96 = 0;
    int FBlockTime = 0, FBlockTempDiff = 0, FBlockTempTol = 0, FBlockVolume = 0;
};

class TCyclerCoverTTResults {
public:
    bool CouldConnect = false;
    std::string Dump() const { return std::string("CouldConnect=") + (CouldConnect ? "1" : "0"); }
    bool WriteToDB() { return true; }
};

class TCheckBlockThermoCycler : public TObjectCheck {
    TN_CLASS(TCheckBlockThermoCycler, TObjectCheck)
public:
    static constexpr int kTemperatureInterval = 2100;
    // A measuring window: eight timer periods.
    static constexpr int kMeasureMs = 16800;
    static constexpr int kRampTimeout = 60;
    static constexpr const char* kRampFailed = "Command \"ThermoBlockOn\" of the block-thermo-cycler controller failed.";

    explicit TCheckBlockThermoCycler(int checkNumber);
    ~TCheckBlockThermoCycler() override;

    void InitCheck() override;
    void ExecuteCheck() override;
    void ResetCheck() override;

    // One reading of the seven temperatures, published and traced.
    void ReadTemperatures();
    // The last reading against the limits (both ends inclusive; the cover is not tested).
    bool AreTemperaturesInRange();
    void TurnBlockOn(int targetTemperature, int rampGradient);
    void TurnBlockOff();

    // A temperature in hundredths as the form shows it: one decimal, the locale's decimal point.
    static std::string TemperatureText(int hundredths);

    const TCyclerCoverTTParameters& Parameters() const { return FCyclerParameters; }
    TCyclerCoverTTTemperatures CurrentTemperatures();
    std::uint8_t BlockType() const { return FBlockType; }
    TCheckTimer& TemperatureTimer() { return *FTemperatureTimer; }

private:
    void GetBlockTemperatures();
    void Measure();

    TCyclerCoverTTParameters FCyclerParameters;
    TCyclerCoverTTResults FCyclerResults;
    TCyclerCoverTTTemperatures FCurrentTemperatures;
    std::unique_ptr<TCheckTimer> FTemperatureTimer;
    TMainResponse FTimerResponse;
    std::atomic<int> FSampleCount{0};
    std::atomic<std::uint8_t> FBlockType{0};
    std::mutex FTemperatureLock;
};

} // namespace CheckObjects
