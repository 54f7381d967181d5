#pragma once
// Unit CameraImageChecks: three checks of the camera detector. The instrument's raw-data reduction controller
// counts the hot pixels and measures the bias of a dark image; this software sets the measurements up and judges
// what comes back. The readout noise is computed here: 25 short exposures, the sample standard deviation of each
// well over them. Each check runs on its own form and as a sub-check of the camera and filters check.

#include "service/checks/objects/CheckLampStability.h"
#include "service/checks/objects/CheckTimer.h"

#include "service/checks/core/TestParameters.h"

#include "platform/rtl/Owned.h"

#include <array>
#include <cstdint>
#include <string>

namespace CheckCore {
class TParameterHandler;
}

namespace CheckObjects {

// What the checks that need an empty loading trace and tell the technician when a plate is in.
inline constexpr const char* kPlateLoadedTrace = "Check failed because an MWP is loaded.";
inline constexpr const char* kRemovePlateText = "Please remove the plate and restart the check";

// The hot-pixel limit: "MaxNumberOfHotPixels", whose upper limit (the file's "upperLimit", 180 without an entry)
// is the most hot pixels a camera may have.
class THotPixelTTParameters : public CheckCore::TTestParameters {
    TN_CLASS(THotPixelTTParameters, CheckCore::TTestParameters)
public:
    static constexpr int kDefaultMaxHotPixels = 180;
    explicit THotPixelTTParameters(int checkNumber);
    ~THotPixelTTParameters() override;
    bool ReadFromXml();
    CheckCore::TParameter& MaxNumberOfHotPixels() const { return *FMaxNumberOfHotPixels; }

private:
    CheckCore::TParameterHandler* FParameterHandler = nullptr;
    CheckCore::TParameter* FMaxNumberOfHotPixels = nullptr;
};

class TCheckHotPixels : public TObjectCheck {
    TN_CLASS(TCheckHotPixels, TObjectCheck)
public:
    static constexpr int kWellRadius = 12;
    static constexpr int kExposureTime = 1000;
    static constexpr int kProjectPhaseSerie = 3; // PPSerie
    static constexpr const char* kSearchFailed =
        "Could not calculate hot pixels. The camera might be broken or the filters are not correctly assembled.";

    explicit TCheckHotPixels(int checkNumber);
    ~TCheckHotPixels() override;
    void ExecuteCheck() override;
    // The job's reset, then the Z motor initialised against its light switch (the press moved it).
    void ResetCheck() override;

    // The instrument's count of hot pixels on the pressed loading; -1 when the press or the search fails.
    int GetNoOfHotPixels();
    int NoOfHotPixels() const { return FNoOfHotPixels; }
    THotPixelTTParameters& Parameters() { return *FParameters; }

private:
    Rtl::TOwned<THotPixelTTParameters> FParameters;
    int FNoOfHotPixels = 0;
};

class TReadBiasValue : public TObjectCheck {
    TN_CLASS(TReadBiasValue, TObjectCheck)
public:
    static constexpr int kMinBias = 50;
    static constexpr int kMaxBias = 1000;
    static constexpr int kExposureTime = 500;
    static constexpr int kMeasureTimeout = 60;

    explicit TReadBiasValue(int checkNumber);
    ~TReadBiasValue() override;
    void ExecuteCheck() override;
    int GetBiasValue();
};

class TMeasureNoise : public TObjectCheck {
    TN_CLASS(TMeasureNoise, TObjectCheck)
public:
    static constexpr int kImages = 25;
    static constexpr int kMaxWells = 384;
    static constexpr int kBlockWells = 96;
    static constexpr double kMaxStdDev = 40.0;
    static constexpr const char* kBlockTypeUndefined = "Block Type is undefined.";
    // What the average shows when no well was evaluated (the block type is undefined).
    static constexpr const char* kNoAverage = "--";
    using TPicture = std::array<std::int32_t, kMaxWells>;

    explicit TMeasureNoise(int checkNumber);
    ~TMeasureNoise() override;
    // The base's init with the status mapper paused (until the end of ExecuteCheck) and the wells of the block.
    void InitCheck() override;
    void ExecuteCheck() override;

    bool CheckReadoutNoise();
    // One image: its blocks' well values into data (well w at index w - 1).
    void GetPicture(TPicture& data);
    // The sample standard deviation of values[first - 1] .. values[first + count - 2]; 0 for fewer than two.
    static double CalcStDev(const double* values, int first, int count);
    int NumberOfWells() const { return FNumberOfWells; }
    // 384, 96 or 0 wells and 4, 1 or 0 result blocks per image by the block type's ordinal.
    static int WellsOf(int blockType);

private:
    int FNumberOfWells = 0;
    TLampStabilityFormat FFormat;
};

} // namespace CheckObjects
