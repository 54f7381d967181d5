#pragma once
// Unit LoadingDefinitions: the positions of the loading mechanics in motor steps, their tolerances and the
// scan qualities the loading and barcode checks go by.

#include "platform/rtl/Classes.h"
#include "platform/rtl/TypInfo.h"

#include <string>

namespace CheckCore {

inline constexpr int NoOfBarcodeReadings = 10;

class TLoadingTTParameters : public Rtl::TPersistent {
    TN_CLASS(TLoadingTTParameters, Rtl::TPersistent)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    // Sets the positions; True.
    bool Init();
    // "Parameters not loaded" before Init; the positions and tolerances after it.
    std::string Dump() const;

    bool AreParametersLoaded() const { return FLoaded; }
    int LBPositionZ() const { return FLBPositionZ; }
    int IdlePositionZ() const { return FIdlePositionZ; }
    int MeasuringPositionZ() const { return FMeasuringPositionZ; }
    int UnloadedPositionX() const { return FUnloadedPositionX; }
    int LoadedPositionX() const { return FLoadedPositionX; }
    int SensorPosition1X() const { return FSensorPosition1X; }
    int SensorPosition2X() const { return FSensorPosition2X; }
    int ScannerPositionX() const { return FScannerPositionX; }
    int MaxAbweichungLBZ() const { return FMaxAbweichungLBZ; }
    int MaxAbweichungLBX() const { return FMaxAbweichungLBX; }
    int MinQualityBackground() const { return FMinQualityBackground; }
    int MinQualityMWP() const { return FMinQualityMWP; }

private:
    bool FLoaded = false;
    int FLBPositionZ = 0, FIdlePositionZ = 0, FMeasuringPositionZ = 0, FUnloadedPositionX = 0, FLoadedPositionX = 0;
    int FSensorPosition1X = 0, FSensorPosition2X = 0, FScannerPositionX = 0, FMaxAbweichungLBZ = 0;
    int FMaxAbweichungLBX = 0, FMinQualityBackground = 0, FMinQualityMWP = 0;
};

} // namespace CheckCore
